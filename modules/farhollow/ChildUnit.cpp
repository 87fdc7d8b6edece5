/*
 * Builds the card game window by passing its rules text for the word-and-meaning card game to
 * TBaseFrm.
 */
#include "ChildUnit.h"

namespace qv::farhollow {

namespace {

const QString kRules = QStringLiteral(
    "　游戏规则：点击开始按钮之后开始发牌，发牌后将只能看到牌的背面，点击某张牌时，该牌翻转，显示牌的正面的英语单词或者汉语词义。"
    "  如果连续点击的两张牌正面的英语单词和汉语词义是对应的，这两张牌将消失。，"
    "  当剩余牌数为设置的重发牌数时，将会重新发牌将空位补上。\n"
    "  游戏目的：提高对英语单词和相对应的汉语词义的判断能力。");

}  // namespace

TChildFrm::TChildFrm() : TBaseFrm(kRules) {}

}  // namespace qv::farhollow
