#pragma once
// The animator states the wheel plays, made in code when a template brings none, so the
// cycle's animation events (line shown, line hidden, coin rain over) always fire.
// A state that already exists is kept.

namespace engine {
class Animator;
}

namespace WheelAnimations {

// "Ani0" (rest) and "Ani1".."Ani4" (wins by run length) on a reel picture.
void ensureReelStates(engine::Animator& a);
// "ScoreLine" (ends with "finishScoreLineOneAni"), "ScoreLineAll", "ScoreLineHide" (ends
// with "hideScoreLineOneAni").
void ensureLineStates(engine::Animator& a);
// "None" and "Score" on the score board.
void ensureBoardStates(engine::Animator& a);
// "HitAction" on a hit effect (hides its object at the end).
void ensureHitStates(engine::Animator& a);
// "windropcoin" on the double-up coin rain (ends with "finishDropCoinAni").
void ensureCoinRainStates(engine::Animator& a);

}  // namespace WheelAnimations
