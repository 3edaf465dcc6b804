// The sprite list: update handlers, saved backgrounds and drawing.
#pragma once

#include "platform/far.h"

void RunSpriteHandlers();
void SaveSpriteBackgrounds();
void DrawSprites();
void RemoveSprite(pc::Far sprite);
// A new record of its own block at the front of SpriteList; null when no memory is left.
pc::Far CreateSprite();
