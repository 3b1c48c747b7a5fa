// The file layer for game paths: every path is a base folder plus a path below it, never leaves the
// base, and is matched against the real folders without regard to the case of A to Z.
// Every file and folder is opened from a handle of the base and the lookup kept beneath it, by the
// kernel (openat2) or, where that is refused, by a walk of one name at a time: a link that stays
// inside is followed, one that leads out is refused (Failure::outside), either way.
// All texts are UTF-8. Nothing here logs; callers report refusals in their own words.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace zav::Fs {

// Why the last call of this layer on this thread failed, so a caller can name a link that leads out,
// a file past its reader's bound or a pipe where a file was wanted.
enum class Failure { none, missing, outside, too_large, not_a_file, other };
Failure LastFailure();
// After a too_large refusal: the size the file had (or the bytes read once it grew past the bound).
std::uint64_t LastFileSize();
// The errno of that failure (0 when none), for a caller that names the reason: a full disk, no access.
int LastError();

// How lookups are kept beneath their base: openat2 wherever the kernel and any sandbox allow it,
// else the walk. A probe at the first lookup chooses, once for the run.
enum class Lookup { openat2, walk };
Lookup PathLookup();
// The choice in a line for the log, with what refused openat2 when it was refused.
std::string DescribePathLookup();
// Tests: every lookup walks (true), or goes back to the probe's choice (false).
void ForceWalk(bool walk);

// The relative path with empty and "." segments dropped and each ".." taking one segment back;
// nothing when a ".." would climb above the base. "" names the base itself.
std::optional<std::string> Contain(std::string_view relative);

// The real path of base + relative: each component is matched exactly first, then with A to Z
// folded (folder listings are cached); components that do not exist stay as given.
// Nothing when the relative path leaves the base. Only a name: open through the functions below.
std::optional<std::string> Resolve(std::string_view base, std::string_view relative);

// A descriptor of base + relative opened beneath the base with open(2) flags (O_CLOEXEC added);
// "" opens the base itself (with O_TMPFILE: an unnamed file in it). -1 on failure. The caller closes it.
int Open(std::string_view base, std::string_view relative, int flags, mode_t mode = 0);

// Something exists there (links followed while they stay beneath the base).
bool Exists(std::string_view base, std::string_view relative);
bool IsFolder(std::string_view base, std::string_view relative);

// The whole file, judged by its size before any byte is read: nothing when it is missing,
// unreadable, not a regular file, outside the base or larger than maxBytes (too_large). A file that
// grows past maxBytes while it is read is cut there and refused the same way.
std::optional<std::string> ReadFile(std::string_view base, std::string_view relative, std::uint64_t maxBytes);
// As ReadFile, for a descriptor the caller opened (and still owns).
std::optional<std::string> ReadOpened(int fd, std::uint64_t maxBytes);

// Writes a temporary file in the target's folder, syncs it and renames it over the target, so the
// old content stays whole until the new one is complete. Missing folders are not created. A file
// that holds exactly these bytes already (and has the mode asked for, when one is) is left as it is;
// a link there is replaced, not followed. mode is the new file's permission bits before the umask.
bool WriteFileAtomic(std::string_view base, std::string_view relative, std::string_view data, unsigned mode = 0666);
struct FileBytes {
    std::string relative;
    std::string_view data;
};
// WriteFileAtomic for files that belong together: each is written and synced beside its target
// before any is renamed, so a failed write leaves every target as it was. The index of the file
// that could not be written (those before it renamed only when a rename failed), or nothing.
std::optional<size_t> WriteFilesAtomic(std::string_view base, const std::vector<FileBytes>& files,
                                       unsigned mode = 0666);
// A file name WriteFileAtomic gives its temporary files, of a process that no longer runs: what a
// write cut short by a kill leaves behind.
bool IsAbandonedWriteTemp(std::string_view name);

// Writes the file in place, without a temporary file or a sync: for a file that is worth nothing
// once written, such as a probe removed at once. A link there is not followed.
bool WriteScratchFile(std::string_view base, std::string_view relative, std::string_view data);

// Deletes a file, a link (not what it names) or an empty folder; never the base itself.
bool Remove(std::string_view base, std::string_view relative);

// Renames the entry (a link itself, not what it names) to the other path below the same base.
bool Rename(std::string_view base, std::string_view from, std::string_view to);

// Makes the folder and any missing parents; true when it exists afterwards.
bool MakeFolders(std::string_view base, std::string_view relative);

enum class EntryKind { file, folder, link, other, unknown };
struct Entry {
    std::string path;      // the full real path
    std::string relative;  // below the base, real names
    EntryKind kind;        // as the entry itself is (links are not followed)
};
// Visits every entry below the folder, depth first, without following links; a missing folder
// counts as empty. Stops when visit answers false. False when the walk was stopped or a
// folder could not be read to its end.
bool Walk(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit);
// As Walk, for the entries directly in the folder only.
bool List(std::string_view base, std::string_view relative, const std::function<bool(const Entry&)>& visit);

// A folder held open by its descriptor (O_PATH | O_DIRECTORY at least). The calls that take one
// start every lookup from that descriptor and never look the folder's name up again, so a folder
// or link that another process puts in its place between two calls changes nothing. name is the
// folder's path, for entries and the listing cache.
struct HeldFolder {
    int fd;
    std::string_view name;
};
int Open(const HeldFolder& base, std::string_view relative, int flags, mode_t mode = 0);
bool Exists(const HeldFolder& base, std::string_view relative);
bool Remove(const HeldFolder& base, std::string_view relative);
bool Rename(const HeldFolder& base, std::string_view from, std::string_view to);
bool Walk(const HeldFolder& base, std::string_view relative, const std::function<bool(const Entry&)>& visit);

// Forgets every cached folder listing (tests, or after changes made outside the engine).
void ClearListingCache();

}  // namespace zav::Fs
