/*
 * Supplies the helpers the updater tests share: scratch folders, whole-file reads and writes,
 * Base64 encoding, running a command with its output silenced, minisign keys made and used through
 * the minisign command-line tool, hand-built ZIP archives, and a task loop. The key helpers run
 * everything through runProgram, so the minisign tool must be on the PATH. TestLoop has two sides:
 * the function from poster() may queue tasks from any thread under the loop's mutex, and runUntil
 * runs those tasks one by one on the calling thread until a condition holds or a deadline passes.
 */
#include "updater_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The spawned child gets this process's environment, including the PATH that posix_spawnp
// searches.
extern char** environ;

namespace sevaro::updater::testing {
namespace {

// Writes the low 16 bits least significant byte first, as ZIP records need: 0x0102 appends the
// bytes 0x02 and then 0x01.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Two little-endian halves with the low half first, so 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Negative window bits make zlib write raw deflate data with no zlib header or trailer, which is
// the form a ZIP entry with method 8 holds.
std::string rawDeflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // The buffer is sized by deflateBound, so the single Z_FINISH call has room to finish the
  // stream; it is then cut down to the bytes actually written.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

Scratch::Scratch() {
  // mkdtemp replaces the trailing XXXXXX in place, so after the call the pattern string holds the
  // path of the folder it created.
  std::string pattern = (std::filesystem::temp_directory_path() / "sevaro-updater-test-XXXXXX");
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  // Uses the error_code overload so a failed removal cannot throw from the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, std::string_view content) {
  // Truncates any existing file; a failed open or write shows up in the stream state and becomes
  // an exception.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::span<const std::byte> bytesOf(std::string_view text) {
  // Returns a view over the caller's text, not a copy, so the text must outlive the span.
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string toBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters, six bits at a time from the high end.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 |
                            static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 0x3F];
  }
  // One or two leftover bytes are padded: a single byte 'M' (0x4D) gives n = 0x4D0000, then 'T'
  // and 'Q', then "==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 0x3F];
    out += kAlphabet[(n >> 12) & 0x3F];
    out += rest == 2 ? kAlphabet[(n >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

std::vector<std::string> listFiles(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Paths are made relative to the folder and sorted, so a comparison does not depend on
    // directory iteration order.
    files.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::ranges::sort(files);
  return files;
}

int runProgram(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three standard streams go to /dev/null, so the child never waits for input or adds to the
  // test output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  // waitpid is retried when a signal interrupts it; a child killed by a signal reports 128 plus
  // the signal number.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

MinisignKey::MinisignKey(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
  // -G makes a new key pair and -W stores the secret key without a password, so later signing
  // needs no prompt.
  if (runProgram({"minisign", "-G", "-W", "-p", folder_ / "key.pub", "-s", folder_ / "key.key"}) !=
      0) {
    throw std::runtime_error("minisign -G failed");
  }
}

// The whole public key file, comment line included, is Base64-encoded; this is the form
// UpdateConfig takes.
std::string MinisignKey::publicKeyBase64() const { return toBase64(readFile(folder_ / "key.pub")); }

std::string MinisignKey::sign(const std::filesystem::path& file, const std::string& trustedComment,
                              bool legacy) const {
  const auto signature = file.string() + ".minisig";
  // Writes the signature beside the file with a .minisig suffix and embeds the trusted comment; -l
  // asks minisign for its legacy signature format.
  std::vector<std::string> argv{"minisign", "-S",      "-s", folder_ / "key.key", "-m", file,
                                "-x",       signature, "-t", trustedComment};
  if (legacy) argv.emplace_back("-l");
  if (runProgram(argv) != 0) throw std::runtime_error("minisign -S failed");
  return readFile(signature);
}

// Writes one local header, name and data per entry, collects the central directory records
// separately with each entry's offset, then appends the directory and the end record.
std::string buildZip(const std::vector<ZipSpec>& entries) {
  std::string out;
  std::string directory;
  for (const auto& spec : entries) {
    const std::string stored = spec.deflate ? rawDeflate(spec.data) : spec.data;
    // A method of 0xFFFF means the method follows the deflate flag: 8 for deflated data, 0 for
    // stored.
    const std::uint16_t method = spec.method != 0xFFFF ? spec.method : (spec.deflate ? 8 : 0);
    const auto crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(spec.data.data()), spec.data.size()) +
        spec.crcDelta);
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Fields shared by the local header and the central directory record, from the version needed
    // through the extra-field length.
    auto common = [&](std::string& record) {
      put16(record, 20);  // version needed
      put16(record, spec.flags);
      put16(record, method);
      put32(record, 0);  // time and date
      put32(record, crc);
      put32(record, static_cast<std::uint32_t>(stored.size()));
      put32(record, static_cast<std::uint32_t>(spec.data.size()));
      put16(record, static_cast<std::uint32_t>(spec.name.size()));
      put16(record, 0);  // extra field
    };
    put32(out, 0x04034b50);
    common(out);
    out += spec.name;
    out += stored;

    put32(directory, 0x02014b50);
    put16(directory, 20);  // version made by
    common(directory);
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += spec.name;
  }
  // End record: disk numbers 0, the entry count twice, the directory's size and offset, and an
  // empty archive comment.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

std::function<void(std::function<void()>)> TestLoop::poster() {
  // The queue is changed under the mutex and the waiting runUntil is woken; this may be called
  // from any thread.
  return [this](std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
  };
}

bool TestLoop::runUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is checked before each task, so a condition that already holds returns true
  // without running anything.
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // Returns false once the deadline passes with the queue empty; the task then runs outside
      // the lock so it can post further tasks.
      if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  return true;
}

}  // namespace sevaro::updater::testing
