#include "ui/skin.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

#include <map>
#include <utility>

namespace qv::ui {
namespace {

struct Palette {
    const char* name;
    const char* window;
    const char* text;
    const char* buttonTop;
    const char* buttonBottom;
    const char* border;
    const char* hover;
    const char* base;
    const char* select;
    const char* selectText;
    const char* menu;
    const char* menuText;
};

constexpr Palette kPalettes[] = {
    {"WinXP", "#ece9d8", "#000000", "#ffffff", "#d6d0c5", "#003c74", "#fdd889", "#ffffff", "#316ac5", "#ffffff",
     "#3a6ea5", "#ffffff"},
    {"DeepBlue", "#1f3a60", "#e8f0ff", "#4a6fa5", "#1c3557", "#0b1a30", "#6c93cc", "#16294a", "#f0a830", "#000000",
     "#0f2440", "#e8f0ff"},
    {"Protein", "#dfe6da", "#1c2a16", "#f4f8ef", "#b9c9ab", "#5b7348", "#d5e8c2", "#fbfdf8", "#6e8f52", "#ffffff",
     "#7a9565", "#ffffff"},
    {"MacOS", "#e8e8e8", "#000000", "#fbfbfb", "#d2d2d2", "#8c8c8c", "#cfe3fb", "#ffffff", "#3875d7", "#ffffff",
     "#f2f2f2", "#000000"},
    {"BlueGlass", "#cfe0f3", "#0d2238", "#eef6ff", "#9fc3e8", "#4f7fb3", "#ffffff", "#f6faff", "#2f6fb8", "#ffffff",
     "#6d9fd6", "#ffffff"},
};

const Palette& paletteOf(Skin skin) { return kPalettes[static_cast<int>(skin)]; }

// Box model of the skin's controls, in pixels.
constexpr int kBorder = 1;
constexpr int kButtonPadX = 10, kButtonPadY = 3;
constexpr int kToolPad = 2;
constexpr int kSpinButtonWidth = 16;
constexpr int kComboArrowWidth = 16;
constexpr int kGroupMarginTop = 8, kGroupTitleLeft = 8, kGroupTitlePad = 3;
constexpr int kGrooveThickness = 4, kHandleLength = 10, kHandleThickness = 16;

// Fields whose frame is the skin's one-pixel border (the lists, trees, tables and text boxes).
bool isField(const QWidget* w) {
    return qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A border colour that shows a control takes no input: halfway to the window colour.
QColor muted(const QColor& c, const QColor& towards) {
    return QColor((c.red() + towards.red()) / 2, (c.green() + towards.green()) / 2, (c.blue() + towards.blue()) / 2);
}

// The spin box arrows: rows of 1, 3, 5 and 7 pixels.
void drawArrow(QPainter* p, const QRect& r, bool up, const QColor& c) {
    const int x = r.x() + (r.width() - 7) / 2, y = r.y() + (r.height() - 4) / 2;
    for (int row = 0; row < 4; ++row) {
        const int width = 2 * (up ? row : 3 - row) + 1;
        p->fillRect(x + (7 - width) / 2, y + row, width, 1, c);
    }
}

// The same arrow on its side: columns of 1, 3, 5 and 7 pixels.
void drawSideArrow(QPainter* p, const QRect& r, bool left, const QColor& c) {
    const int x = r.x() + (r.width() - 4) / 2, y = r.y() + (r.height() - 7) / 2;
    for (int col = 0; col < 4; ++col) {
        const int height = 2 * (left ? col : 3 - col) + 1;
        p->fillRect(x + col, y + (7 - height) / 2, 1, height, c);
    }
}

class SkinStyle : public QProxyStyle {
public:
    explicit SkinStyle(Skin skin) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), skin_(skin) {
        setObjectName(QStringLiteral("qv-skin"));
        c_ = skinColors(skin);
    }
    Skin skin() const { return skin_; }

    QPalette standardPalette() const override {
        QPalette pal = baseStyle()->standardPalette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                pal.setColor(g, r, c_.text);
            pal.setColor(g, QPalette::Base, c_.base);
            pal.setColor(g, QPalette::Highlight, c_.select);
            pal.setColor(g, QPalette::HighlightedText, c_.selectText);
        }
        // A control that takes no input shows it: grey text on the window colour.
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(QPalette::Disabled, r, c_.disabledText);
        pal.setColor(QPalette::Disabled, QPalette::Base, c_.window);
        pal.setColor(QPalette::Disabled, QPalette::Highlight, c_.disabledText);
        pal.setColor(QPalette::Disabled, QPalette::HighlightedText, c_.window);
        return pal;
    }

    void polish(QWidget* w) override {
        QProxyStyle::polish(w);
        if ((qobject_cast<QMainWindow*>(w) || qobject_cast<QDialog*>(w)) && !w->testAttribute(Qt::WA_SetPalette)) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, c_.window);
            w->setPalette(pal);
            w->setProperty(kOwnPalette, true);
        }
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
            w->setAttribute(Qt::WA_Hover);
    }
    void unpolish(QWidget* w) override {
        if (w->property(kOwnPalette).toBool()) {
            w->setProperty(kOwnPalette, QVariant());
            w->setPalette(QPalette());
            w->setAttribute(Qt::WA_SetPalette, false);
        }
        QProxyStyle::unpolish(w);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The base style reads a standard icon's picture files again at every call, and a menu bar asks
    // for one each time it is made; asked for without an option, the icon depends only on the
    // application's layout direction, so it is read once.
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* o, const QWidget* w) const override {
        if (o) return QProxyStyle::standardIcon(sp, o, w);
        const std::pair<int, int> key{int(sp), int(QGuiApplication::layoutDirection())};
        auto it = icons_.find(key);
        if (it == icons_.end()) it = icons_.emplace(key, QProxyStyle::standardIcon(sp, o, w)).first;
        return it->second;
    }

    int styleHint(StyleHint hint, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, o, w, r);
    }

    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
        switch (m) {
        case PM_DefaultFrameWidth:
        case PM_SpinBoxFrameWidth:
        case PM_ComboBoxFrameWidth:
        case PM_MenuPanelWidth: return kBorder;
        case PM_SliderLength: return kHandleLength;
        default: return QProxyStyle::pixelMetric(m, o, w);
        }
    }

    QSize sizeFromContents(ContentsType t, const QStyleOption* o, const QSize& s, const QWidget* w) const override {
        switch (t) {
        case CT_PushButton: return s + QSize(2 * (kButtonPadX + kBorder), 2 * (kButtonPadY + kBorder));
        case CT_ToolButton: return s + QSize(2 * (kToolPad + kBorder) + 3, 2 * (kToolPad + kBorder) + 3);
        case CT_LineEdit:
            if (const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(o))
                return s + QSize(2 * f->lineWidth, 2 * f->lineWidth);
            return s;
        // Room for the buttons and as much again, so a box sized for its longest value keeps a margin.
        case CT_SpinBox: return s + QSize(2 * kBorder + 2 * (kSpinButtonWidth + 1) + 2, 2 * kBorder);
        case CT_ComboBox: return s + QSize(2 * kBorder + kComboArrowWidth + 2, 2 * kBorder);
        default: return QProxyStyle::sizeFromContents(t, o, s, w);
        }
    }

    QRect subElementRect(SubElement e, const QStyleOption* o, const QWidget* w) const override {
        switch (e) {
        case SE_PushButtonContents:
            return o->rect.adjusted(kBorder + kButtonPadX, kBorder + kButtonPadY, -kBorder - kButtonPadX,
                                    -kBorder - kButtonPadY);
        case SE_LineEditContents:
            if (const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(o))
                return f->rect.adjusted(f->lineWidth, f->lineWidth, -f->lineWidth, -f->lineWidth);
            return o->rect;
        case SE_PushButtonFocusRect: return o->rect.adjusted(3, 3, -3, -3);
        default: return QProxyStyle::subElementRect(e, o, w);
        }
    }

    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* o, SubControl sc,
                         const QWidget* w) const override {
        const QRect r = o->rect;
        switch (cc) {
        case CC_SpinBox: {
            const int half = r.height() / 2;
            switch (sc) {
            case SC_SpinBoxFrame: return r;
            case SC_SpinBoxEditField: return r.adjusted(kBorder, kBorder, -kBorder - kSpinButtonWidth - 1, -kBorder);
            case SC_SpinBoxUp: return QRect(r.right() - kSpinButtonWidth + 1, r.top(), kSpinButtonWidth, half);
            case SC_SpinBoxDown:
                return QRect(r.right() - kSpinButtonWidth + 1, r.top() + half, kSpinButtonWidth, r.height() - half);
            default: break;
            }
            break;
        }
        case CC_ComboBox:
            switch (sc) {
            case SC_ComboBoxFrame: return r;
            case SC_ComboBoxEditField: return r.adjusted(kBorder + 2, kBorder, -kBorder - kComboArrowWidth, -kBorder);
            case SC_ComboBoxArrow:
                return QRect(r.right() - kBorder - kComboArrowWidth + 1, r.top() + kBorder, kComboArrowWidth,
                             r.height() - 2 * kBorder);
            case SC_ComboBoxListBoxPopup: return r;
            default: break;
            }
            break;
        case CC_GroupBox:
            if (const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(o)) {
                if (g->subControls & SC_GroupBoxCheckBox) break;  // not used by this program
                const QFontMetrics fm = g->fontMetrics;
                const bool titled = !g->text.isEmpty();
                const QRect title(r.left() + kGroupTitleLeft, r.top(),
                                  titled ? fm.horizontalAdvance(g->text) + 2 * kGroupTitlePad : 0,
                                  titled ? fm.height() : 0);
                switch (sc) {
                case SC_GroupBoxLabel: return title;
                case SC_GroupBoxFrame: return r.adjusted(0, kGroupMarginTop, 0, 0);
                case SC_GroupBoxContents: {
                    const int top = r.top() + kGroupMarginTop + kBorder;
                    return QRect(r.left() + kBorder, top, r.width() - 2 * kBorder, r.bottom() - kBorder - top + 1);
                }
                default: break;
                }
            }
            break;
        case CC_Slider:
            if (const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(o)) {
                const bool horizontal = s->orientation == Qt::Horizontal;
                const int along = horizontal ? r.width() : r.height();
                switch (sc) {
                case SC_SliderGroove:
                    return horizontal
                               ? QRect(r.left(), r.center().y() - kGrooveThickness / 2 + 1, r.width(), kGrooveThickness)
                               : QRect(r.center().x() - kGrooveThickness / 2 + 1, r.top(), kGrooveThickness,
                                       r.height());
                case SC_SliderHandle: {
                    const int pos = sliderPositionFromValue(s->minimum, s->maximum, s->sliderPosition,
                                                            along - kHandleLength, s->upsideDown);
                    return horizontal ? QRect(r.left() + pos, r.center().y() - kHandleThickness / 2 + 1, kHandleLength,
                                              kHandleThickness)
                                      : QRect(r.center().x() - kHandleThickness / 2 + 1, r.top() + pos,
                                              kHandleThickness, kHandleLength);
                }
                default: break;
                }
            }
            break;
        default: break;
        }
        return QProxyStyle::subControlRect(cc, o, sc, w);
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        switch (pe) {
        case PE_PanelButtonCommand:
        case PE_PanelButtonBevel:
        case PE_PanelButtonTool: drawButton(o, p); return;
        case PE_FrameDefaultButton: return;
        case PE_PanelLineEdit:
            if (const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(o)) {
                p->fillRect(o->rect, o->palette.brush(QPalette::Base));
                if (f->lineWidth > 0) drawField(o, p);
                return;
            }
            break;
        case PE_FrameLineEdit: drawField(o, p); return;
        case PE_Frame:
            if (isField(w)) {
                drawField(o, p);
                return;
            }
            break;
        case PE_PanelMenu:
        case PE_FrameMenu:
            p->fillRect(o->rect, c_.base);
            drawRect(p, o->rect, c_.border);
            return;
        case PE_PanelMenuBar: p->fillRect(o->rect, c_.menu); return;
        default: break;
        }
        QProxyStyle::drawPrimitive(pe, o, p, w);
    }

    void drawControl(ControlElement ce, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        switch (ce) {
        case CE_Splitter: p->fillRect(o->rect, c_.buttonBottom); return;
        case CE_MenuBarEmptyArea: p->fillRect(o->rect, c_.menu); return;
        case CE_MenuBarItem:
            if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(o)) {
                const bool selected = mi->state & State_Selected;
                p->fillRect(o->rect, selected ? c_.select : c_.menu);
                QPalette pal = mi->palette;
                pal.setColor(QPalette::ButtonText, selected ? c_.selectText : c_.menuText);
                drawItemText(p, mi->rect,
                             Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine, pal,
                             mi->state & State_Enabled, mi->text, QPalette::ButtonText);
                return;
            }
            break;
        case CE_MenuItem:
            if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(o)) {
                QStyleOptionMenuItem item = *mi;
                item.palette.setColor(QPalette::Window, c_.base);
                item.palette.setColor(QPalette::Base, c_.base);
                p->fillRect(o->rect, c_.base);
                QProxyStyle::drawControl(ce, &item, p, w);
                return;
            }
            break;
        default: break;
        }
        QProxyStyle::drawControl(ce, o, p, w);
    }

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* o, QPainter* p,
                            const QWidget* w) const override {
        switch (cc) {
        case CC_SpinBox:
            if (const auto* s = qstyleoption_cast<const QStyleOptionSpinBox*>(o)) {
                drawSpinBox(s, p, w);
                return;
            }
            break;
        case CC_ComboBox:
            if (const auto* c = qstyleoption_cast<const QStyleOptionComboBox*>(o)) {
                drawComboBox(c, p, w);
                return;
            }
            break;
        case CC_GroupBox:
            if (const auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(o);
                g && !(g->subControls & SC_GroupBoxCheckBox)) {
                drawGroupBox(g, p, w);
                return;
            }
            break;
        case CC_Slider:
            if (const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(o)) {
                drawSlider(s, p, w);
                return;
            }
            break;
        case CC_ScrollBar:
            if (const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(o)) {
                drawScrollBar(s, p, w);
                return;
            }
            break;
        case CC_ToolButton:
            if (const auto* t = qstyleoption_cast<const QStyleOptionToolButton*>(o)) {
                // The panel always shows, also on buttons that only rise under the mouse.
                drawButton(t, p);
                QStyleOptionToolButton label = *t;
                label.state &= ~(State_Raised | State_Sunken | State_On | State_MouseOver);
                QProxyStyle::drawComplexControl(cc, &label, p, w);
                return;
            }
            break;
        default: break;
        }
        QProxyStyle::drawComplexControl(cc, o, p, w);
    }

private:
    static constexpr const char* kOwnPalette = "qv_skinPalette";

    static void drawRect(QPainter* p, const QRect& r, const QColor& c) {
        p->save();
        p->setPen(c);
        p->setBrush(Qt::NoBrush);
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->restore();
    }

    QColor fieldBorder(const QStyleOption* o) const {
        return o->state & State_Enabled ? c_.border : muted(c_.border, c_.window);
    }
    void drawField(const QStyleOption* o, QPainter* p) const { drawRect(p, o->rect, fieldBorder(o)); }

    // Rounded outlines are drawn without antialiasing: a smoothed stroke costs several times a
    // window's worth of plain drawing.
    static void outline(QPainter* p, const QRect& r, int radius, const QColor& c) {
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QPen(c, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(r.adjusted(0, 0, -1, -1), radius, radius);
    }

    // Gradient, rounded border; a wider border of the hover colour under the mouse.
    void drawButton(const QStyleOption* o, QPainter* p) const {
        const bool enabled = o->state & State_Enabled;
        const bool down = o->state & (State_Sunken | State_On);
        const bool hover = enabled && (o->state & State_MouseOver);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(o->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        if (down)
            p->fillPath(path, c_.buttonBottom);
        else
            p->fillPath(path, vertical(r, c_.buttonTop, c_.buttonBottom));
        if (hover) outline(p, o->rect.adjusted(1, 1, -1, -1), 2, c_.hover);
        outline(p, o->rect, 3, hover ? c_.hover : enabled ? c_.border : muted(c_.border, c_.window));
        p->restore();
    }

    // The up and down buttons of a spin box: its border on three sides, the arrow in the middle.
    void drawStepButton(QPainter* p, const QRect& r, bool up, bool active, bool sunken, bool hover, bool enabled,
                        bool can) const {
        if (active && sunken)
            p->fillRect(r, c_.buttonBottom);
        else
            p->fillRect(r, vertical(r, c_.buttonTop, c_.buttonBottom));
        p->save();
        p->setPen(active && hover && enabled ? c_.hover : enabled ? c_.border : muted(c_.border, c_.window));
        const QRect b = r.adjusted(0, 0, -1, -1);
        p->drawLine(b.topLeft(), b.bottomLeft());
        p->drawLine(b.topRight(), b.bottomRight());
        p->drawLine(b.bottomLeft(), b.bottomRight());
        if (up) p->drawLine(b.topLeft(), b.topRight());
        p->restore();
        const QColor arrow =
            enabled && can ? (c_.text.lightness() > 128 ? QColor(Qt::white) : QColor(Qt::black)) : c_.disabledText;
        drawArrow(p, r, up, arrow);
    }

    void drawSpinBox(const QStyleOptionSpinBox* s, QPainter* p, const QWidget* w) const {
        if (s->frame) {
            p->fillRect(s->rect, s->palette.brush(QPalette::Base));
            drawField(s, p);
        }
        if (s->buttonSymbols == QAbstractSpinBox::NoButtons) return;
        const bool enabled = s->state & State_Enabled;
        const bool sunken = s->state & State_Sunken;
        const bool hover = s->state & State_MouseOver;
        drawStepButton(p, subControlRect(CC_SpinBox, s, SC_SpinBoxUp, w), true, s->activeSubControls == SC_SpinBoxUp,
                       sunken, hover, enabled, s->stepEnabled & QAbstractSpinBox::StepUpEnabled);
        drawStepButton(p, subControlRect(CC_SpinBox, s, SC_SpinBoxDown, w), false,
                       s->activeSubControls == SC_SpinBoxDown, sunken, hover, enabled,
                       s->stepEnabled & QAbstractSpinBox::StepDownEnabled);
    }

    void drawComboBox(const QStyleOptionComboBox* c, QPainter* p, const QWidget* w) const {
        if (c->frame) {
            p->fillRect(c->rect, c->palette.brush(QPalette::Base));
            drawField(c, p);
        }
        const QRect arrow = subControlRect(CC_ComboBox, c, SC_ComboBoxArrow, w);
        const bool enabled = c->state & State_Enabled;
        const bool down = (c->state & State_Sunken) && c->activeSubControls == SC_ComboBoxArrow;
        if (down)
            p->fillRect(arrow, c_.buttonBottom);
        else
            p->fillRect(arrow, vertical(arrow, c_.buttonTop, c_.buttonBottom));
        p->save();
        p->setPen(fieldBorder(c));
        p->drawLine(arrow.topLeft(), arrow.bottomLeft());
        p->restore();
        drawArrow(p, arrow, false,
                  enabled ? (c_.text.lightness() > 128 ? QColor(Qt::white) : QColor(Qt::black)) : c_.disabledText);
    }

    void drawGroupBox(const QStyleOptionGroupBox* g, QPainter* p, const QWidget* w) const {
        const QRect frame = subControlRect(CC_GroupBox, g, SC_GroupBoxFrame, w);
        const QRect title = subControlRect(CC_GroupBox, g, SC_GroupBoxLabel, w);
        p->save();
        if (!title.isEmpty()) p->setClipRegion(QRegion(g->rect).subtracted(QRegion(title)));
        outline(p, frame, 4, fieldBorder(g));
        p->restore();
        if (!title.isEmpty())
            drawItemText(p, title.adjusted(kGroupTitlePad, 0, -kGroupTitlePad, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, g->palette, g->state & State_Enabled,
                         g->text, QPalette::WindowText);
    }

    // Flat fills only: a gradient along a long bar is filled scanline by scanline on Qt's drawing
    // threads, which costs a window's start more than the rest of its painting.
    void drawScrollBar(const QStyleOptionSlider* s, QPainter* p, const QWidget* w) const {
        const bool enabled = s->state & State_Enabled;
        const bool horizontal = s->orientation == Qt::Horizontal;
        const QColor line = enabled ? muted(c_.border, c_.window) : muted(muted(c_.border, c_.window), c_.window);
        p->fillRect(s->rect, s->palette.color(QPalette::Window).darker(104));
        const QRect handle = subControlRect(CC_ScrollBar, s, SC_ScrollBarSlider, w);
        if (enabled && handle.isValid() && !handle.isEmpty()) {
            const bool down = (s->activeSubControls & SC_ScrollBarSlider) && (s->state & State_Sunken);
            p->fillRect(handle.adjusted(1, 1, -1, -1), down ? c_.buttonBottom : c_.buttonBottom.lighter(106));
            p->save();
            outline(p, handle, 2, line);
            p->restore();
        }
        for (SubControl sc : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
            const QRect r = subControlRect(CC_ScrollBar, s, sc, w);
            if (!r.isValid() || r.isEmpty()) continue;
            const bool down = (s->activeSubControls & sc) && (s->state & State_Sunken);
            p->fillRect(r, down ? c_.buttonBottom : c_.buttonTop);
            p->save();
            outline(p, r, 0, line);
            p->restore();
            const QColor arrow = enabled ? c_.text : c_.disabledText;
            if (horizontal)
                drawSideArrow(p, r, (sc == SC_ScrollBarSubLine) != (s->direction == Qt::RightToLeft), arrow);
            else
                drawArrow(p, r, sc == SC_ScrollBarSubLine, arrow);
        }
    }

    void drawSlider(const QStyleOptionSlider* s, QPainter* p, const QWidget* w) const {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(c_.border);
        p->drawRoundedRect(QRectF(subControlRect(CC_Slider, s, SC_SliderGroove, w)), 2, 2);
        const QRect handle = subControlRect(CC_Slider, s, SC_SliderHandle, w);
        const QRectF h = QRectF(handle).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setBrush(vertical(h, c_.buttonTop, c_.buttonBottom));
        p->drawRoundedRect(h, 3, 3);
        outline(p, handle, 3, c_.border);
        p->restore();
    }

    Skin skin_;
    SkinColors c_;
    mutable std::map<std::pair<int, int>, QIcon> icons_;
};

SkinStyle* installedStyle() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app ? dynamic_cast<SkinStyle*>(QApplication::style()) : nullptr;
}

}  // namespace

std::optional<Skin> skinByName(const QString& name) {
    for (int i = 0; i < static_cast<int>(std::size(kPalettes)); ++i)
        if (name.compare(QLatin1String(kPalettes[i].name), Qt::CaseInsensitive) == 0) return static_cast<Skin>(i);
    return std::nullopt;
}

QString skinName(Skin skin) { return QLatin1String(paletteOf(skin).name); }

SkinColors skinColors(Skin skin) {
    const Palette& p = paletteOf(skin);
    auto c = [](const char* name) { return QColor(QLatin1String(name)); };
    return {c(p.window), c(p.text),   c(p.buttonTop),  c(p.buttonBottom), c(p.border),   c(p.hover),
            c(p.base),   c(p.select), c(p.selectText), c(p.menu),         c(p.menuText), QColor(0x8c, 0x8c, 0x8c)};
}

void installSkin(Skin skin) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (const SkinStyle* now = installedStyle(); now && now->skin() == skin) return;
    auto* style = new SkinStyle(skin);
    QApplication::setStyle(style);  // the application owns it
    QApplication::setPalette(style->standardPalette());
}

std::optional<Skin> installedSkin() {
    if (const SkinStyle* s = installedStyle()) return s->skin();
    return std::nullopt;
}

void applySkin(QWidget*, Skin skin) { installSkin(skin); }

void setBackground(QWidget* widget, const QColor& background) {
    QPalette pal = widget->palette();
    pal.setColor(widget->backgroundRole(), background);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

void setTextColor(QWidget* widget, const QColor& text) {
    QPalette pal = widget->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(g, r, text);
    widget->setPalette(pal);
}

}  // namespace qv::ui
