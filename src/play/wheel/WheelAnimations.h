#pragma once
// The animator states the wheel plays, made in code when a template brings none, so the
// cycle's animation events (line shown, line hidden, coin rain over) always fire.
// A state that already exists is kept.

namespace engine {
class Animator;
struct StripAnimation;
}  // namespace engine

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

// A reel picture driven by its frame strip: "Ani0" (the default) holds the strip's rest frame
// and "Ani1".."Ani4" step through their frames; a state the strip lacks (or every state, when
// `strip` is nullptr) falls back to the scale pulse of ensureReelStates. Sets the frame count
// of the Sprite on the animator's object.
void bindReelStrip(engine::Animator& a, const engine::StripAnimation* strip);
// A hit effect driven by its frame strip: "New State" (the default) holds the first frame and
// "HitAction" plays the strip once, then calls "hitActionFinish" (HitItem hides the effect).
// Without the strip's "HitAction" state, ensureHitStates.
void bindHitStrip(engine::Animator& a, const engine::StripAnimation* strip);
// "windropcoin" on the double-up coin rain (ends with "finishDropCoinAni").
void ensureCoinRainStates(engine::Animator& a);

}  // namespace WheelAnimations
