// The interface parts by name: every piece the screens cut from the parts sheet ("Title.gpt"), named
// once here. The interface source (content/interface/Title.parts) gives their rectangles by number;
// `zbmp parts --interface`, as the build runs it, refuses a table that lacks one the screens draw.
#pragma once
#include <cstdint>

enum InterfacePart : int32_t {
    kPartTitlePicture = 0,  // the title picture; in a game, the panels on both sides of the field
    kPartOverlay = 1,       // the dark screen that fades and menus lay over pictures
    // The backdrop of the options, key configuration and replay list: the title picture with narrow
    // side panels, so that the labels and values, whose places are fixed, lie clear of them.
    kPartOptionsPicture = 98,

    // Title menu, options and pause menu labels.
    kPartStart = 2,
    kPartOptions = 3,
    kPartQuit = 4,
    kPartLives = 5,
    kPartCredits = 6,
    kPartEffectVolume = 7,
    kPartMusicVolume = 8,
    kPartScreenMode = 9,
    kPartBack = 10,
    kPartWindowMode = 11,
    kPartFullScreenMode = 12,
    kPartHideMenu = 58,
    kPartToTitle = 59,

    // Text: the font's letters, two sets of digits and the few signs.
    kPartSmallDigitZero = 13,  // 13..22: the title screen's digits
    kPartLetterA = 23,         // 23..48
    kPartOpenBracket = 49,
    kPartCloseBracket = 50,
    kPartPeriod = 52,
    kPartSpace = 53,
    kPartDigitZero = 60,  // 60..69: the game's digits
    kPartSlash = 94,
    kPartColon = 97,

    // The power gauge: its frame and the bar, 100 pixels for a full gauge.
    kPartGaugeFrame = 54,
    kPartGaugeBar = 55,

    // The continue and save-replay questions and their two answers.
    kPartContinueQuestion = 70,
    kPartContinue = 71,
    kPartGiveUp = 72,
    kPartSaveQuestion = 93,

    // Stage clear: the prompt (also the end stage's), headline, bonus, a rule and the total.
    kPartKeyPrompt = 73,
    kPartClearTitle = 74,
    kPartClearBonus = 75,
    kPartClearGap = 76,
    kPartClearTotal = 77,

    kPartLifeIcon = 79,
    kPartLogo = 80,

    // Key configuration rows.
    kPartAttackA = 81,
    kPartAttackB = 82,
    kPartConfirmKey = 83,
    kPartPauseKey = 84,
    kPartDefaults = 85,
    kPartExit = 86,
    kPartKeyConfig = 87,
    kPartScreenshotKey = 90,

    // Replays: the title menu item, the list's header and the empty list.
    kPartReplays = 91,
    kPartReplayHeader = 92,
    kPartNoReplays = 95,
};

// Every part above, for the sheet builder's check (the letters and digits stand for their runs).
inline constexpr InterfacePart kInterfaceParts[] = {
    kPartTitlePicture,   kPartOverlay,      kPartStart,
    kPartOptions,        kPartQuit,         kPartLives,
    kPartCredits,        kPartEffectVolume, kPartMusicVolume,
    kPartScreenMode,     kPartBack,         kPartWindowMode,
    kPartFullScreenMode, kPartHideMenu,     kPartToTitle,
    kPartSmallDigitZero, kPartLetterA,      kPartOpenBracket,
    kPartCloseBracket,   kPartPeriod,       kPartSpace,
    kPartDigitZero,      kPartSlash,        kPartColon,
    kPartGaugeFrame,     kPartGaugeBar,     kPartContinueQuestion,
    kPartContinue,       kPartGiveUp,       kPartSaveQuestion,
    kPartKeyPrompt,      kPartClearTitle,   kPartClearBonus,
    kPartClearGap,       kPartClearTotal,   kPartLifeIcon,
    kPartLogo,           kPartAttackA,      kPartAttackB,
    kPartConfirmKey,     kPartPauseKey,     kPartDefaults,
    kPartExit,           kPartKeyConfig,    kPartScreenshotKey,
    kPartReplays,        kPartReplayHeader, kPartNoReplays,
    kPartOptionsPicture,
};
