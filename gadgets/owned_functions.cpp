/*
 * Puts off deleting a function object while it is being called. run lists the object in a shared
 * state for the length of the call, retire deletes an unlisted object at once and parks a listed
 * one, and finish deletes a parked object when its last nested run ends. The state is reference
 * counted, so a run in progress and an Alive token can still read it after the owner is destroyed.
 */
#include "gadgets/owned_functions.h"

#include <algorithm>

#include "foundation/function.h"

zOwnedFunctions::zOwnedFunctions() : state_(std::make_shared<State>()) {}

zOwnedFunctions::~zOwnedFunctions() {
    state_->alive = false;
}

void zOwnedFunctions::retire(zFuncBase* function) {
    if (function == nullptr) return;
    State& state = *state_;
    if (std::find(state.running.begin(), state.running.end(), function) == state.running.end()) {
        delete function;
        return;
    }
    if (std::find(state.retired.begin(), state.retired.end(), function) == state.retired.end())
        state.retired.push_back(function);
}

bool zOwnedFunctions::run(zFuncBase* function) {
    // Held here: the gadget, and this record with it, may go during the call.
    std::shared_ptr<State> state = state_;
    if (function == nullptr) return state->alive;
    state->running.push_back(function);
    try {
        (*function)();
    } catch (...) {
        finish(*state, function);
        throw;
    }
    finish(*state, function);
    return state->alive;
}

void zOwnedFunctions::finish(State& state, zFuncBase* function) {
    // Removes one entry, not all: an object that runs itself is listed twice, and the inner finish
    // must leave the outer entry in place.
    state.running.erase(std::find(state.running.begin(), state.running.end(), function));
    if (std::find(state.running.begin(), state.running.end(), function) != state.running.end())
        return;
    auto retired = std::find(state.retired.begin(), state.retired.end(), function);
    if (retired == state.retired.end()) return;
    state.retired.erase(retired);
    delete function;
}

zOwnedFunctions::Alive::operator bool() const {
    return flag_ != nullptr && *flag_;
}

zOwnedFunctions::Alive zOwnedFunctions::alive() const {
    return Alive(std::shared_ptr<const bool>(state_, &state_->alive));
}
