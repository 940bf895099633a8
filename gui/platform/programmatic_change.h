#pragma once
// Marks a change of a control made by the program, not by the user. Signals
// that such a change emits must not reach a callback.

namespace ui {

class ProgrammaticChange {
public:
    ProgrammaticChange() { ++depth_; }
    ~ProgrammaticChange() { --depth_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

    static bool active() { return depth_ > 0; }

private:
    static inline int depth_ = 0;  // the user-interface thread is the only one
};

}  // namespace ui
