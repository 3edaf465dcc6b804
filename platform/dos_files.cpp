// The handle services 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write, 42h seek, and
// 3Bh change directory, over host files inside the data directory. Handles on one host file
// share it (DosFile): what one writes, the others read at once, and the host file takes it
// whole when a handle that wrote is closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {

// DOS keeps a path in a 128-byte buffer, its terminating zero included.
constexpr uint32_t kMaxPathBytes = 128;

// A long transfer moves this many bytes at a time, looking for a stop of the machine between.
constexpr uint32_t kChunkBytes = 16 * 1024;

constexpr uint8_t kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2;
// Open's AL: bits 0-2 the access, bit 3 reserved; bits 4-7 (sharing, inheritance) have no
// meaning without other programs and are accepted as they are.
constexpr uint8_t kAccessBits = 0x07, kReservedAccessBit = 0x08;

void Succeed(Regs& regs, uint16_t ax) {
  regs.carry = false;
  regs.ax = ax;
}

bool IsDots(const std::string& name) {
  return name == "." || name == "..";
}

// The bytes a transfer of count bytes at `at` may touch: DOS moves them linearly from the
// normalised address, and nothing beyond the machine's memory is reached.
uint32_t TransferBytes(Far at, uint16_t count) {
  return std::min<uint32_t>(count, Memory::kSize - at.Linear());
}

// Moves count bytes through step(done, chunk), which returns the bytes it moved or -1, a chunk
// at a time, looking for a stop of the machine between chunks. The bytes moved; -1 when the
// first chunk fails.
template <class Step>
int64_t InChunks(const Machine& machine, uint32_t count, Step step) {
  uint32_t done = 0;
  while (done < count) {
    machine.CheckStop();
    const int64_t n = step(done, std::min(count - done, kChunkBytes));
    if (n < 0 && done == 0) return -1;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

}  // namespace

std::optional<std::string> Dos::ReadPath(Far at) const {
  std::string text;
  for (uint32_t offset = at.offset; offset <= 0xFFFF && text.size() < kMaxPathBytes;
       ++offset, at = at + 1) {
    const char c = static_cast<char>(machine_.memory().Read8(at));
    if (c == '\0') return text;
    text.push_back(c);
  }
  return std::nullopt;  // no terminator within the buffer or the segment
}

Dos::Resolved Dos::ResolveParent(Far path) const {
  Resolved resolved;
  const std::optional<std::string> text = ReadPath(path);
  if (!text) return {dos_error::kPathNotFound, {}, {}};
  DosPath parsed = ParseDosPath(*text);
  if (parsed.other_drive || parsed.components.empty()) return {dos_error::kPathNotFound, {}, {}};
  resolved.last = std::move(parsed.components.back());
  parsed.components.pop_back();
  std::optional<HostDir> dir =
      names_.Walk(parsed.from_root ? HostDir{} : current_, parsed.components);
  if (!dir) return {dos_error::kPathNotFound, {}, {}};
  resolved.dir = std::move(*dir);
  return resolved;
}

// A free handle is looked for before the path is read, and "." or ".." is never a file.
Dos::FileTarget Dos::ResolveFileTarget(Far path) const {
  const std::optional<uint16_t> handle = FreeHandle();
  if (!handle) return {dos_error::kTooManyOpenFiles, 0, {}, {}};
  Resolved resolved = ResolveParent(path);
  if (resolved.error) return {resolved.error, 0, {}, {}};
  if (IsDots(resolved.last)) return {dos_error::kAccessDenied, 0, {}, {}};
  return {0, *handle, std::move(resolved.dir), ToFcb(resolved.last, false)};
}

// What the name leads to when it is opened, inside the data directory, checked to be a
// regular file: the entry DOS saw may have been swapped for another kind since.
UniqueFd Dos::OpenRegular(const std::string& relative, int flags) const {
  UniqueFd fd = names_.tree().Open(relative, flags | O_NONBLOCK);
  host_errno_ = fd ? 0 : errno;
  struct stat st {};
  if (fd && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) return UniqueFd();
  return fd;
}

Dos::Open* Dos::Handle(uint16_t handle) {
  return handle < handles_.size() ? handles_[handle].get() : nullptr;
}

std::optional<uint16_t> Dos::FreeHandle() const {
  for (uint16_t h = kFirstFileHandle; h < handles_.size(); ++h) {
    if (!handles_[h]) return h;
  }
  return std::nullopt;
}

std::shared_ptr<DosFile> Dos::Share(UniqueFd fd, std::string relative) {
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return nullptr;
  std::weak_ptr<DosFile>& entry = files_[{st.st_dev, st.st_ino}];
  if (std::shared_ptr<DosFile> open = entry.lock()) return open;
  auto file = std::make_shared<DosFile>(std::move(fd), std::move(relative), st);
  entry = file;
  return file;
}

bool Dos::Release(uint16_t handle) {
  std::shared_ptr<DosFile> file = std::move(handles_[handle]->file);
  handles_[handle].reset();
  const DosFile::Identity before = file->identity();
  const bool committed = file->Commit(names_.tree());
  host_errno_ = committed ? 0 : errno;
  // The host file is a new one now: handles opened from here on find it by its identity.
  if (file->identity() != before) {
    files_.erase(before);
    files_[file->identity()] = file;
  }
  file.reset();
  std::erase_if(files_, [](const auto& entry) { return entry.second.expired(); });
  return committed;
}

void Dos::CloseAll() {
  for (uint16_t h = 0; h < handles_.size(); ++h) {
    if (handles_[h]) Release(h);
  }
}

void Dos::FileService(Regs& regs) {
  switch (regs.ah()) {
    case 0x3B:
      ChangeDir(regs);
      break;
    case 0x3C:
      Create(regs);
      break;
    case 0x3D:
      OpenFile(regs);
      break;
    case 0x3E:
      Close(regs);
      break;
    case 0x3F:
      Read(regs);
      break;
    case 0x40:
      Write(regs);
      break;
    default:
      Seek(regs);
      break;
  }
}

void Dos::Create(Regs& regs) {
  if (regs.cx & (dos_attr::kVolume | dos_attr::kDirectory)) {
    return Fail(regs, dos_error::kAccessDenied);
  }
  const FileTarget target = ResolveFileTarget(Far{regs.dx, regs.ds});
  host_errno_ = 0;
  if (target.error) return Fail(regs, target.error);
  if (!target.name) return Fail(regs, dos_error::kPathNotFound);

  UniqueFd fd;
  std::string relative;
  if (const std::optional<DirEntry> existing = names_.Find(target.dir, *target.name)) {
    if (existing->attributes & (dos_attr::kDirectory | dos_attr::kReadOnly)) {
      return Fail(regs, dos_error::kAccessDenied);
    }
    relative = names_.Relative(target.dir, existing->host_name);
    fd = OpenRegular(relative, O_RDWR);
  } else {
    // O_EXCL: a host entry DOS cannot see (a link leading outside) is never followed.
    relative = names_.Relative(target.dir, FcbName(*target.name));
    fd = names_.tree().Open(relative, O_RDWR | O_CREAT | O_EXCL, 0666);
    host_errno_ = fd ? 0 : errno;
    if (fd && (regs.cx & dos_attr::kReadOnly)) fchmod(fd.get(), 0444);
  }
  // An existing file is emptied as every handle sees it, and on the host at the close.
  std::shared_ptr<DosFile> file = fd ? Share(std::move(fd), relative) : nullptr;
  if (!file || !file->Resize(0)) return Fail(regs, dos_error::kAccessDenied);
  handles_[target.handle] = std::make_unique<Open>(Open{std::move(file), kAccessReadWrite});
  Succeed(regs, target.handle);
}

void Dos::OpenFile(Regs& regs) {
  const uint8_t access = regs.al() & kAccessBits;
  if (access > kAccessReadWrite || (regs.al() & kReservedAccessBit)) {
    return Fail(regs, dos_error::kInvalidAccess);
  }
  const FileTarget target = ResolveFileTarget(Far{regs.dx, regs.ds});
  host_errno_ = 0;
  if (target.error) return Fail(regs, target.error);
  const std::optional<DirEntry> entry =
      target.name ? names_.Find(target.dir, *target.name) : std::nullopt;
  if (!entry) return Fail(regs, dos_error::kFileNotFound);
  if ((entry->attributes & dos_attr::kDirectory) ||
      ((entry->attributes & dos_attr::kReadOnly) && access != kAccessRead)) {
    return Fail(regs, dos_error::kAccessDenied);
  }
  // Written content is read back before it is replaced, so a write handle reads as well.
  std::string relative = names_.Relative(target.dir, entry->host_name);
  UniqueFd fd = OpenRegular(relative, access == kAccessRead ? O_RDONLY : O_RDWR);
  std::shared_ptr<DosFile> file = fd ? Share(std::move(fd), std::move(relative)) : nullptr;
  if (!file) return Fail(regs, dos_error::kAccessDenied);
  handles_[target.handle] = std::make_unique<Open>(Open{std::move(file), access});
  Succeed(regs, target.handle);
}

void Dos::Close(Regs& regs) {
  if (!Handle(regs.bx)) return Fail(regs, dos_error::kInvalidHandle);
  // The handle is closed either way; a failed replacement leaves the old content.
  if (!Release(regs.bx)) return Fail(regs, dos_error::kAccessDenied);
  regs.carry = false;
}

void Dos::Read(Regs& regs) {
  Open* file = Handle(regs.bx);
  if (!file) return Fail(regs, dos_error::kInvalidHandle);
  if (file->access == kAccessWrite) return Fail(regs, dos_error::kAccessDenied);
  const Far buffer{regs.dx, regs.ds};
  const uint32_t count = TransferBytes(buffer, regs.cx);
  uint8_t* to = machine_.memory().Span(buffer, count);
  const int64_t got = InChunks(machine_, count, [&](uint32_t done, uint32_t chunk) {
    return file->file->ReadAt(to + done, chunk, file->position + done);
  });
  if (got < 0) return Fail(regs, dos_error::kAccessDenied);
  file->position += static_cast<uint32_t>(got);
  Succeed(regs, static_cast<uint16_t>(got));
}

void Dos::Write(Regs& regs) {
  Open* file = Handle(regs.bx);
  if (!file) return Fail(regs, dos_error::kInvalidHandle);
  if (file->access == kAccessRead) return Fail(regs, dos_error::kAccessDenied);
  if (regs.cx == 0) {  // a write of nothing sets the file's length to the position
    if (!file->file->Resize(file->position)) return Fail(regs, dos_error::kAccessDenied);
    return Succeed(regs, 0);
  }
  const Far data{regs.dx, regs.ds};
  const uint32_t count =
      std::min<uint32_t>(TransferBytes(data, regs.cx), UINT32_MAX - file->position);
  const uint8_t* from = machine_.memory().Span(data, count);
  const int64_t put = InChunks(machine_, count, [&](uint32_t done, uint32_t chunk) {
    return file->file->WriteAt(from + done, chunk, file->position + done);
  });
  if (put < 0) return Fail(regs, dos_error::kAccessDenied);
  file->position += static_cast<uint32_t>(put);
  Succeed(regs, static_cast<uint16_t>(put));  // fewer than asked: the disk is full
}

// A position before the start of the file or beyond 32 bits is refused; the old one stays.
void Dos::Seek(Regs& regs) {
  Open* file = Handle(regs.bx);
  if (!file) return Fail(regs, dos_error::kInvalidHandle);
  int64_t base;
  switch (regs.al()) {
    case 0:
      base = 0;
      break;
    case 1:
      base = file->position;
      break;
    case 2: {
      const std::optional<uint32_t> size = file->file->Size();
      if (!size) return Fail(regs, dos_error::kAccessDenied);
      base = *size;
      break;
    }
    default:
      return Fail(regs, dos_error::kInvalidFunction);
  }
  const int64_t position = base + static_cast<int32_t>(uint32_t{regs.cx} << 16 | regs.dx);
  if (position < 0 || position > int64_t{UINT32_MAX}) return Fail(regs, dos_error::kSeekError);
  file->position = static_cast<uint32_t>(position);
  regs.dx = static_cast<uint16_t>(file->position >> 16);
  Succeed(regs, static_cast<uint16_t>(file->position));
}

void Dos::ChangeDir(Regs& regs) {
  const std::optional<std::string> text = ReadPath(Far{regs.dx, regs.ds});
  if (!text) return Fail(regs, dos_error::kPathNotFound);
  const DosPath parsed = ParseDosPath(*text);
  if (parsed.other_drive || (parsed.components.empty() && !parsed.from_root)) {
    return Fail(regs, dos_error::kPathNotFound);
  }
  std::optional<HostDir> dir =
      names_.Walk(parsed.from_root ? HostDir{} : current_, parsed.components);
  if (!dir) return Fail(regs, dos_error::kPathNotFound);
  current_ = std::move(*dir);
  regs.carry = false;
}

}  // namespace pc
