// The words of an explanation that every front end says alike: what the program did and what
// the machine has. Each front end adds its remedies in its own terms (launcher_words.h for the
// launcher and the window, web/page_words.h for the page).
#pragma once

#include <cstdint>
#include <string>

#include "host/explanations.h"

namespace host {

// A port as the card's settings write it: hexadecimal, upper case, without a suffix ("220").
std::string PortHex(uint16_t port);
// Bytes as a person reads them: whole bytes below 10 KB, else whole KB below 1 MB, else MB
// with a tenth where it is not whole.
std::string Amount(uint64_t bytes);

// "The program looked for a Sound Blaster at port 220h, but the machine's card is at 240h
// (IRQ 5, DMA 1)" (without a card: ", but this machine has no card"), to be ended.
std::string CardNotFoundSeen(const CardNotFound& e);
// "The program set up IRQ 5, where nothing on this machine is connected" (or its DMA channel).
std::string SettingUsedSeen(const SoundSettingUnserved& e);
// What follows it without a card: ", so its handler is never called." (or nothing transferred).
std::string SettingUsedAlone(const SoundSettingUnserved& e);
// The card's own setting of the kind the program set up otherwise: "IRQ 7", "DMA 3".
std::string CardsSetting(const SoundSettingUnserved& e);
// "The program asked DOS for 256 KB of memory, but the largest free block was 24 KB of the
// machine's 300 KB", to be ended.
std::string MemoryShortSeen(const MemoryShort& e);
// "The program read SMENU.PCX, 3.2 MB, far more than a picture holds (at most 1 MB): it is
// probably not the file meant", to be ended.
std::string FileTooLargeSeen(const FileTooLarge& e);
// "The program read 4 bytes from the start of VELDRIN.CFG, but it holds 1 byte: what is missing
// was taken as whatever the program's memory held (zero, for settings)", to be ended.
std::string FileTooShortSeen(const FileTooShort& e);
// "The program read SMENU.PCX as a picture, but it is none (it lacks what every picture starts
// with)"; with its reader's reason, "The program read VELDRIN.S3M as a module and refused it: it
// enables no channel" or "The program read VELDRIN.S3M as a module, but it is cut short
// (instrument 2's sample runs past the end of the file): it went on with what its memory held
// in place of the rest"; to be ended.
std::string FileWrongKindSeen(const FileWrongKind& e);
// The host's reasons for refusing a write that call for remedies of their own.
enum class HostRefusal { kNone, kPermissions, kReadOnlyFileSystem, kDiskFull, kQuota, kOther };
// host_errno's kind: EACCES and EPERM, EROFS, ENOSPC, EDQUOT, another; kNone for 0.
HostRefusal RefusalOf(int host_errno);
// Why a file was not written back: "is read-only", "is a directory", ... ; where the host
// refused (host_errno), its reason: the folder's permissions, a read-only file system, a full
// disk or quota, or the system's own text for another.
std::string NotSavedWhy(pc::FileNotWritten::Why why, int host_errno = 0);

}  // namespace host
