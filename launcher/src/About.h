#pragma once
#include <QDialog>

namespace lintrel {

inline constexpr const char* kProductName = "Quorvel";
inline constexpr const char* kProductVersion = "2.05";

// The about box: the product's name and version.
class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace lintrel
