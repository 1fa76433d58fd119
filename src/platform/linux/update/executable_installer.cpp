/*
 * Replaces the running Linux executable with a downloaded one, after deciding whether that is
 * allowed. install() refuses copies under /usr (outside /usr/local) and packages that are not ELF
 * programs. replaceExecutable() then writes a temporary file beside the resolved target, gives it
 * the old mode bits, syncs it, closes it and renames it over the target. FileDescriptor and
 * PartialFile close the descriptor and delete the unfinished file on every early return; after the
 * rename, commit() keeps the file. Permission errors while creating or renaming become
 * NotWritable, and any other failure becomes an Install error saying the program is unchanged.
 */
#include "platform/linux/update/executable_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "updater/package.h"

namespace sevaro::platform::linux_os::update {
namespace {

using updater::Error;
using updater::ErrorKind;

// Owns a file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // A negative descriptor, as from a failed mkostemp or open, is never closed.
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error, which a write-back can surface only here.
  int close() {
    const int result = ::close(fd_);
    // The descriptor is set to -1 even when close fails, so the destructor does not close it a
    // second time.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Removes the temporary file unless it was renamed into place.
class PartialFile {
 public:
  explicit PartialFile(std::string path) : path_(std::move(path)) {}
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  // This runs on every failure after mkostemp, so a failed write or sync leaves no temporary file
  // beside the program.
  ~PartialFile() {
    if (!committed_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void commit() { committed_ = true; }

 private:
  std::string path_;
  bool committed_ = false;
};

std::string systemError(int error) { return std::strerror(error); }

// EROFS is included so that a read-only mount is reported the same way as a folder the user may
// not write to.
bool isPermissionError(int error) { return error == EACCES || error == EPERM || error == EROFS; }

Error notWritable(const std::filesystem::path& executable) {
  return {ErrorKind::NotWritable,
          "cannot update " + executable.string() + ": its folder " +
              executable.parent_path().string() +
              " is not writable by this user (the program is installed system-wide); update it "
              "the way it was installed, or as a user who may write there"};
}

Error failed(const std::filesystem::path& executable, std::string_view step, int error) {
  return {ErrorKind::Install, "cannot update " + executable.string() + ": " + std::string(step) +
                                  " failed: " + systemError(error) +
                                  "; the running program is unchanged"};
}

}  // namespace

std::string_view bundleTypeOf(const std::filesystem::path& executable) {
  const auto path = executable.lexically_normal();
  // lexically_relative gives a path starting with ".." when path lies outside folder. For example,
  // /usr/bin/x against /usr gives "bin/x" (inside), and /opt/x gives "../opt/x" (outside). /usr
  // itself gives ".", which counts as inside.
  const auto under = [&path](const std::filesystem::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
  };
  // For example, /usr/local/bin/x is under both folders and so is "bin", while /usr/bin/x is
  // "deb".
  return under("/usr") && !under("/usr/local") ? kDebBundleType : kBundleType;
}

updater::Target updateTarget(const std::filesystem::path& executable) {
  return {"linux", SEVARO_UPDATE_ARCH, std::string(bundleTypeOf(executable))};
}

std::expected<std::filesystem::path, std::string> runningExecutable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("cannot find the running program: " + error.message());
  return path;
}

std::expected<void, updater::Error> replaceExecutable(const std::filesystem::path& executable,
                                                      std::span<const std::byte> bytes) {
  std::error_code resolveError;
  // Symbolic links are resolved first, so the temporary file and the rename land beside the real
  // file and replace it, not a link to it. A missing file fails here.
  const auto target = std::filesystem::canonical(executable, resolveError);
  if (resolveError) {
    return std::unexpected(Error{ErrorKind::Install, "cannot update " + executable.string() + ": " +
                                                         resolveError.message()});
  }
  struct stat current {};
  // The mode is read so that the new copy can be given the same permissions.
  if (::stat(target.c_str(), &current) != 0) return std::unexpected(failed(target, "stat", errno));
  if (!S_ISREG(current.st_mode)) {
    return std::unexpected(
        Error{ErrorKind::Install, "cannot update " + target.string() + ": not a regular file"});
  }

  // mkostemp replaces the trailing XXXXXX in place, so after the call pattern holds the actual
  // name of the temporary file.
  std::string pattern = (target.parent_path() / kPartialFilePrefix).string() + "XXXXXX";
  // O_CLOEXEC keeps the descriptor out of any process started while the file is open.
  FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
  if (file.get() < 0) {
    const int error = errno;
    if (isPermissionError(error)) return std::unexpected(notWritable(target));
    return std::unexpected(failed(target, "creating the new copy", error));
  }
  // The guard is created only after mkostemp succeeds, so a failed call never unlinks the unfilled
  // pattern.
  PartialFile partial(pattern);

  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t written = 0;
  // write may store fewer bytes than asked, so the loop continues until all are written. EINTR is
  // retried, and a return of 0 with bytes still left is reported as EIO because errno is not set
  // then.
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), data + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(failed(target, "writing the new copy", n < 0 ? errno : EIO));
    written += static_cast<std::size_t>(n);
  }
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits; for example, 0100755 becomes 0755.
  if (::fchmod(file.get(), current.st_mode & 07777) != 0) {
    return std::unexpected(failed(target, "setting the new copy's permissions", errno));
  }
  // Syncing before the rename ensures that a crash cannot leave the program's name pointing at
  // unwritten data.
  if (::fsync(file.get()) != 0)
    return std::unexpected(failed(target, "syncing the new copy", errno));
  if (file.close() != 0) return std::unexpected(failed(target, "closing the new copy", errno));

  // rename replaces the file in one step. The running process keeps the old file it already
  // opened.
  if (::rename(partial.path().c_str(), target.c_str()) != 0) {
    const int error = errno;
    if (isPermissionError(error)) return std::unexpected(notWritable(target));
    return std::unexpected(failed(target, "replacing the program", error));
  }
  // After the rename the temporary name no longer exists, so the guard must not unlink it.
  partial.commit();
  // Make the rename itself durable; the replacement has happened either way.
  FileDescriptor folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure to open or sync the folder is ignored, because the replacement has already happened.
  if (folder.get() >= 0) ::fsync(folder.get());
  return {};
}

std::expected<updater::InstallOutcome, updater::Error> ExecutableInstaller::install(
    std::span<const std::byte> package) {
  if (bundleTypeOf(executable_) == kDebBundleType) {
    return std::unexpected(
        Error{ErrorKind::Install, "cannot update " + executable_.string() +
                                      ": it was installed by the system's package manager, "
                                      "which updates it; the running program is unchanged"});
  }
  auto kind = updater::sniffPackage(package);
  if (!kind) return std::unexpected(Error{ErrorKind::Package, kind.error()});
  if (*kind != updater::PackageKind::ElfExecutable) {
    return std::unexpected(
        Error{ErrorKind::Package, "the package is a Windows installer, not a Linux program"});
  }
  if (auto replaced = replaceExecutable(executable_, package); !replaced) {
    return std::unexpected(replaced.error());
  }
  // The program to start is executable_, the path as given, not the canonical target.
  return updater::InstallOutcome{updater::InstallOutcome::Next::StartNewCopy, executable_};
}

}  // namespace sevaro::platform::linux_os::update
