// Memory blocks from DOS, counted in 16-byte paragraphs and named by far pointers whose offset
// is 0; the null pointer stands for a missing block. Also the one-line far-pointer helpers.
#pragma once

#include <cstdint>

#include "platform/far.h"

// A new block, or null after printing the low-memory warning.
pc::Far AllocParagraphs(uint16_t count);
// Frees a block; the null pointer is ignored.
void FreeBlock(pc::Far block);
// The block that now holds count paragraphs: the same one resized in place, else a fresh block
// (the old one freed, its contents not copied), else null when neither could be had.
pc::Far ResizeBlock(pc::Far block, uint16_t count);
// Bytes in the largest block DOS could allocate now.
uint32_t LargestFreeBlock();

uint16_t FarOffset(pc::Far pointer);
uint16_t FarSegment(pc::Far pointer);
uint32_t PeekFar32(pc::Far at);
uint16_t PeekFar16(pc::Far at);
// Stores the low word, then the high word after it.
void PokeFar32(pc::Far at, uint16_t low, uint16_t high);
void PokeFar16(pc::Far at, uint16_t value);
