// Frame-buffer effects: work buffers, scale tables and fades, blits, blurs and zoom, deformation.
#pragma once
#include <cstdint>

// ---- Work buffers and fades ----
constexpr int kPictureWidth = 640;                         // WorkBuffer columns
constexpr int kPictureHeight = 400;                        // WorkBuffer rows
constexpr int kPictureBytes = kPictureWidth * kPictureHeight;  // 256,000: the picture
constexpr int kWorkBufferBytes = 320000;                   // allocated: room for 500 rows

extern uint8_t* workBuffer;      // the picture, intensities 0..63, y * 640 + x
extern uint8_t* scratchBuffer;   // copy taken by the blurs and the zoom; never moves after start-up
extern uint8_t scaleTable75[256];  // floor(3i / 4)
extern uint8_t scaleTable60[256];  // floor(3i / 5)
extern uint8_t scaleTable90[256];  // floor(9i / 10)
extern int8_t fadeLevel;           // 0..63, subtracted by subtractFadeLevel; 63 at start-up

void allocateWorkBuffers();  // both buffers, 320,000 bytes each, zero-filled; once at start-up
void buildScaleTables();     // fills the three scale tables
void scaleWork75();          // v = scaleTable75[v] over the picture
void scaleWork60();          // v = scaleTable60[v] over the picture
void subtractFadeLevel();    // v = max(0, v - fadeLevel) over the picture
