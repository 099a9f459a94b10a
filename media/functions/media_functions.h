// One call each for what scripts and screens do most with sound and the screen: start and stop
// the application object's sound effects, background sounds and voices, fade and shake the screen,
// decide whether an effect may be skipped, and draw a random number in a range. They keep no state
// and do nothing before the application object has its media objects.
#pragma once

#include <string>

class CRand;
class IScenarioEngine;

// Loads the file into the sound effect and, unless it started less than four updates ago, plays it
// from the top (looping when `loop` is set). A refused start still replaces the loaded file.
void PlaySeFile(bool loop, const std::string& name);
void StopSeFile();  // keeps its position
void PlayHseFile(bool loop, const std::string& name);
void StopHseFile();
// Loops the file on the background sound player, cross-fading from what plays there.
void PlayBackgroundSe(const std::string& name);
void PlayBackgroundHse(const std::string& name);
// Plays the voice once with its character's stereo position; `volumeFactor` is its gain.
void PlayVoiceFile(const std::string& name, float volumeFactor);
void StopVoiceFile();
// Loads the file as the background voice with the gain and loops it from the top (restart guard
// as for the sound effect).
void PlayBackgroundVoice(const std::string& name, float gain);
// Stops and frees the background voice, so that the next start loads it again.
void StopBackgroundVoice();

void FadeToBlack(float speed);
void FadeToClear(float speed);
void FadeToWhite(float speed);
void SetScreenBlack();
void SetScreenWhite();
// A fade from the current value to `target` over `frames` frames; speed and target stay.
void StartTimedFade(int frames, float target);
void ShakeScreen(int frames, int amplitude);

// Skipping with the skip speed set to its fastest (100).
bool IsFastSkipAllowed(IScenarioEngine& engine);
// Fast skipping, a fully black screen, or the effect setting below 2.
bool ShouldSkipEffect(IScenarioEngine& engine);

// first + (next draw modulo (last - first)), the remainder taken unsigned: first .. last - 1;
// 0 when first equals last.
int RandomRange(CRand& random, int first, int last);
// The same on the application object's generator.
int RandomRange(int first, int last);
