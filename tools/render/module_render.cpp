#include "tools/render/module_render.h"

#include <algorithm>
#include <string>

#include "platform/pc.h"
#include "player/mixer.h"
#include "player/player_memory.h"
#include "player/s3m_loader.h"
#include "startup/data_segment.h"
#include "startup/memory_blocks.h"
#include "tests/support/program_machine.h"

namespace render {
namespace {

constexpr char kSongName[] = "SONG.S3M";
constexpr uint16_t kBlockBytes = 256;
constexpr uint16_t kBufferParagraphs = kBlockBytes / 16;

}  // namespace

ModuleRenderer::ModuleRenderer(const std::vector<uint8_t>& module,
                               const std::vector<uint8_t>& note_table)
    : program_(std::make_unique<ProgramMachine>()), played_orders_(256) {
  if (note_table.size() != kNoteTableBytes)
    throw RenderError("the note table is " + std::to_string(note_table.size()) +
                      " bytes long; NOTTABLE.SB holds 216 (108 steps)");
  program_->WriteFile(Data().player.noteTableName, note_table);
  program_->WriteFile(kSongName, module);
  if (!program_->ShrinkProgramBlock() || InitPlayer() != 0)
    throw RenderError("the player could not take its memory or read the note table");
  // The song's file name in the data segment's load buffer, which LoadSong reads only later.
  PlayerData& p = Data().player;
  std::copy(std::begin(kSongName), std::end(kSongName), p.loadBuffer);
  if (LoadSong(DataFar(p.loadBuffer)) != 0)
    throw RenderError("the player refused the module (LoadSong failed)");
  p.DmaBuffer = AllocParagraphs(kBufferParagraphs);
  if (p.DmaBuffer.IsNull()) throw RenderError("no memory left for the output block");
  ResetSequencer();
  UpdateTickLength();
  last_row_ = p.row;
}

ModuleRenderer::~ModuleRenderer() = default;

size_t ModuleRenderer::Render(std::span<uint8_t> out, bool stop_at_loop) {
  PlayerData& p = Data().player;
  const uint8_t* block = pc::Mem().Span(p.DmaBuffer, kBlockBytes);
  size_t made = 0;
  while (made < out.size() && !(stop_at_loop && looped_)) {
    // One block at a time, handed back to the mixer whenever it is full, as the card does.
    p.writeIndex = 0;
    p.blockReady = 1;
    const size_t end = std::min(out.size() - made, size_t{kBlockBytes});
    size_t n = 0;
    while (n < end && !(stop_at_loop && looped_)) {
      MixStep();
      ++n;
      // A pattern starts when the row falls back to 0; orderIndex then names its entry.
      if (p.row == 0 && last_row_ != 0) {
        looped_ = looped_ || played_orders_[p.orderIndex];
        played_orders_[p.orderIndex] = true;
      }
      last_row_ = p.row;
    }
    if (p.writeIndex != n) throw RenderError("the mixer did not fill its block");
    std::copy(block, block + n, out.begin() + static_cast<std::ptrdiff_t>(made));
    made += n;
  }
  return made;
}

}  // namespace render
