#include "QuestionView.h"

#include "ModuleFrame.h"
#include "StudyWords.h"
#include "TextFit.h"
#include "ui/skin.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qv::shared {

namespace {

constexpr int kDefaultWordFont = 36;

void showLook(QLabel* row, QuestionView::Look look) {
    switch (look) {
    case QuestionView::Look::Picked: setRowLook(row, Qt::white, Qt::darkBlue); return;
    case QuestionView::Look::Correct: setRowLook(row, Qt::black, Qt::white); return;
    case QuestionView::Look::Normal: setRowLook(row, Qt::darkBlue, Qt::white); return;
    }
}

}  // namespace

QuestionView::QuestionView(ModuleFrame& frame, int maxSeconds, int seconds, const std::vector<ExtraRow>& extraRows)
    : QWidget(frame.playArea()), frame_(frame) {
    setObjectName(QStringLiteral("Panel2"));
    auto* area = new QVBoxLayout(frame.playArea());
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(this, 1);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    lWord_ = makeQuestionLabel(this, kWordHeight);
    panel->addWidget(lWord_);

    body_ = new QHBoxLayout;
    body_->setSpacing(0);
    pSign_ = new QWidget(this);
    pSign_->setObjectName(QStringLiteral("pSign"));
    qv::ui::setBackground(pSign_, Qt::red);
    auto* sign = new QVBoxLayout(pSign_);
    sign->setContentsMargins(0, 0, 0, 0);
    sign->setSpacing(kRowGap);
    const int lastTag = kChoiceCount - 1 + int(extraRows.size());
    for (int tag = -1; tag <= lastTag; ++tag) {
        auto* r = new QLabel(pSign_);
        if (tag == -1) {
            r->setObjectName(QStringLiteral("LabelNo"));
            r->setText(QStringLiteral("不认识"));
        } else if (tag < kChoiceCount) {
            r->setObjectName(QStringLiteral("Label%1").arg(tag));
        } else {
            const ExtraRow& extra = extraRows[size_t(tag - kChoiceCount)];
            r->setObjectName(extra.name);
            r->setText(extra.caption);
        }
        r->setProperty("Tag", tag);
        r->setFixedHeight(kRowHeight);
        r->setMouseTracking(true);
        r->installEventFilter(this);
        showLook(r, Look::Normal);
        setPointSize(r, kChoiceFont);
        sign->addWidget(r);
        rows_.push_back({r});
    }
    pSign_->setFixedHeight(signHeight());
    // A drill may hide the rows until its first question; the strips beside them stay where they stand.
    QSizePolicy keep = pSign_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    pSign_->setSizePolicy(keep);
    body_->addWidget(pSign_, 1, Qt::AlignTop);
    panel->addLayout(body_);
    panel->addStretch(1);

    options_ = addDrillOptions(&frame, frame.ownOptions(), maxSeconds, seconds);
}

QLabel* QuestionView::row(int tag) const {
    return tag >= -1 && tag <= lastTag() ? rows_[size_t(tag + 1)].label : nullptr;
}

int QuestionView::signHeight() const {
    const int n = int(rows_.size());
    return n * kRowHeight + (n - 1) * kRowGap;
}

std::vector<QWidget*> QuestionView::keyControls() const {
    std::vector<QWidget*> out;
    for (QWidget* w : std::initializer_list<QWidget*>{frame_.mHint(), options_.seSpeed, options_.comWordFont,
                                                      options_.cbSel, frame_.clbClass()})
        if (w) out.push_back(w);
    return out;
}

int QuestionView::wordFontSize() const {
    const QString t = options_.comWordFont->currentText();
    return t.isEmpty() ? kDefaultWordFont : t.toInt();
}

void QuestionView::addLeft(QWidget* strip) { body_->insertWidget(leftStrips_++, strip, 0, Qt::AlignTop); }

void QuestionView::addRight(QWidget* strip) { body_->addWidget(strip, 0, Qt::AlignTop); }

void QuestionView::showQuestion(const QString& text, int pointSize) {
    if (lWord_->text() != text) lWord_->setText(text);
    if (pointSize == wordSize_) return;
    wordSize_ = pointSize;
    // A large word font on the fixed-height label must not cut off descenders.
    setPointSize(lWord_, fitFontHeight(lWord_->font(), pointSize, kWordHeight));
}

void QuestionView::showRow(int tag, const QString& text) {
    if (QLabel* r = row(tag); r && r->text() != text) r->setText(text);
}

void QuestionView::setRowSize(int tag, int pointSize) {
    if (tag < -1 || tag > lastTag()) return;
    RowState& r = rows_[size_t(tag + 1)];
    if (r.size == pointSize) return;
    r.size = pointSize;
    setPointSize(r.label, fitFontHeight(r.label->font(), pointSize, kRowHeight));
}

void QuestionView::setLook(int tag, Look look) {
    if (tag < -1 || tag > lastTag()) return;
    RowState& r = rows_[size_t(tag + 1)];
    if (r.look == look) return;
    r.look = look;
    showLook(r.label, look);
}

bool QuestionView::eventFilter(QObject* watched, QEvent* event) {
    auto* r = qobject_cast<QLabel*>(watched);
    if (r && r->parent() == pSign_) {
        const int tag = r->property("Tag").toInt();
        if (event->type() == QEvent::MouseMove) {
            emit rowHovered(tag);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // The row that took the press gets the release wherever it happens: one elsewhere takes it back.
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton && r->rect().contains(m->position().toPoint())) emit rowClicked(tag);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv::shared
