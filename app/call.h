#pragma once
// zVXCall: a function object that runs a std::function, for the buttons' reports. Copies run
// the same callable.

#include <functional>
#include <utility>

#include "foundation/function.h"

class zVXCall : public zFuncBase {
public:
    explicit zVXCall(std::function<void()> body) : body_(std::move(body)) {}
    int operator()() override {
        if (body_) body_();
        return 0;
    }
    zFuncBase* copy_new() const override { return new zVXCall(body_); }

private:
    std::function<void()> body_;
};
