#pragma once
// The hourglass for the length of a scope; the cursor comes back however the scope is left.
namespace qv::ui {

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool set_ = false;
};

}  // namespace qv::ui
