#pragma once
// zOwnedFunctions: the function objects a gadget owns, and a record of whether
// the gadget still exists. A report may replace the very function object that
// is running, or delete the gadget: an object still running is then deleted
// when its run ends, and the caller learns that the gadget has gone.

#include <memory>
#include <vector>

class zFuncBase;

class zOwnedFunctions {
public:
    zOwnedFunctions();
    // Another gadget's record: nothing is shared.
    zOwnedFunctions(const zOwnedFunctions&) = delete;
    zOwnedFunctions& operator=(const zOwnedFunctions&) = delete;
    // The gadget is gone; every function object retired before is deleted once
    // it stops running.
    ~zOwnedFunctions();

    // Deletes the object, or, while it runs, once its last run ends. Null is ignored.
    void retire(zFuncBase* function);
    // Runs the object when it is not null. False when the gadget was deleted
    // during the run: the caller must then not touch it.
    bool run(zFuncBase* function);

    // Stays readable after the gadget is gone.
    class Alive {
    public:
        explicit operator bool() const;

    private:
        friend class zOwnedFunctions;
        explicit Alive(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
        std::shared_ptr<const bool> flag_;
    };
    Alive alive() const;

private:
    struct State {
        bool alive = true;
        std::vector<zFuncBase*> running;
        std::vector<zFuncBase*> retired;
    };
    static void finish(State& state, zFuncBase* function);
    std::shared_ptr<State> state_;
};
