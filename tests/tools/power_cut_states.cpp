// The card images a power cut may leave, rebuilt from one recorded operation: the image before
// it and the log of its block writes and flushes in the dm-log-writes format, as qemu's
// blklogwrites driver writes it.
//
//   power_cut_states [--seed N] [--subsets N] [--all-subsets-up-to N] LOG IMAGE summary
//   power_cut_states [options] LOG IMAGE list
//   power_cut_states [options] LOG IMAGE make INDEX OUTPUT
//
// Three models of a cut. In order: the card kept every write up to one, in the order they were
// sent. Torn: a write to the FAT or a folder stopped after some of its sectors (a sector itself
// is written whole). Reordered: the card kept the writes before the last completed flush, and any
// subset of the ones sent since; small intervals are enumerated, larger ones sampled, seeded.
// `list` prints one state a line, "INDEX MODEL DESCRIPTION"; `make` writes that state's image.
// A discarded range reads as zeros; a FUA write counts as flushed once done.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A log is accepted when its first eight bytes, read little-endian, equal this value and the next
// eight equal logVersion.
constexpr std::uint64_t logMagic = 0x6a736677736872ULL;
constexpr std::uint64_t logVersion = 1;
// Each flag is one bit of an entry's third 64-bit field, so one entry can carry several. Bits
// outside these four tell parseLog that it has run past the entries or met one it cannot read.
constexpr std::uint64_t flushFlag = 1U << 0;
constexpr std::uint64_t fuaFlag = 1U << 1;
constexpr std::uint64_t discardFlag = 1U << 2;
constexpr std::uint64_t markFlag = 1U << 3;

// Throws to the handler in main, which prints the text and returns 1. As it never returns, callers
// can use what they checked right after the call.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

// Starts at the last byte and shifts the earlier ones in below it: the bytes 34 12 (hex) give
// 0x12, then 0x1234. With more than 8 bytes the top ones would be shifted out.
std::uint64_t le(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// The whole log stays in memory because writes refer to their bytes by offset into it.
std::vector<unsigned char> readWhole(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        fail(path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

// Refers to its bytes by offset, not by pointer, so it stays valid when the Log that holds both is
// moved or copied. For a discard the offset is not used, since no bytes were logged.
struct Write {
    std::uint64_t sector = 0; // in the log's sectors
    std::uint64_t count = 0;
    std::size_t data = 0; // offset of its bytes in the log
    bool discard = false;
    bool fua = false;
    // False until markMetadata has run; enumerate picks the writes to tear by it.
    bool metadata = false; // touches the FAT, the root folder or a folder's cluster
};

// Writes in the order the card received them; flushes as positions among them.
struct Log {
    // A Card keeps pointers into these bytes, so they must not change or move while one is in use.
    std::vector<unsigned char> bytes;
    std::uint32_t sectorSize = 512;
    std::uint64_t entriesInSuper = 0;
    std::uint64_t entries = 0;
    std::uint64_t marks = 0;
    std::vector<Write> writes;
    // The positions never decrease but may repeat, when two flushes had no write between them. Two
    // writes, a flush and a third write give the single position 2.
    std::vector<std::size_t> flushes; // a flush completed after this many writes
    std::size_t folderClustersBefore = 0, folderClustersAfter = 0;
};

// The super block counts the entries up to its last update (at each flush); entries written
// after it are read too, up to the first that is no entry.
Log parseLog(const std::string& path) {
    Log log;
    log.bytes = readWhole(path);
    const auto& b = log.bytes;
    // 28 bytes reach to the end of the last super block field read here, the 4-byte sector size at
    // offset 24.
    if (b.size() < 28 || le(b.data(), 8) != logMagic)
        fail(path + ": not a dm-log-writes log");
    if (le(b.data() + 8, 8) != logVersion)
        fail(path + ": log version " + std::to_string(le(b.data() + 8, 8)));
    log.entriesInSuper = le(b.data() + 16, 8);
    log.sectorSize = static_cast<std::uint32_t>(le(b.data() + 24, 4));
    const std::size_t ss = log.sectorSize;
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 768 & 767 is
    // 512 and is refused.
    if (ss < 512 || (ss & (ss - 1)) != 0)
        fail(path + ": sector size " + std::to_string(ss));
    // The super block fills the first sector, so entries start at the second. An entry is a header
    // padded to a full sector, then its data, if it has any; the header's four fields need 32
    // bytes.
    for (std::size_t at = ss; at + 32 <= b.size();) {
        const unsigned char* e = b.data() + at;
        const std::uint64_t sector = le(e, 8), count = le(e + 8, 8), flags = le(e + 16, 8);
        // An all-zero header ends the log only once the super block's count has been reached.
        // Before that it counts as an entry that holds no write.
        const bool empty = sector == 0 && count == 0 && flags == 0 && le(e + 24, 8) == 0;
        if ((empty || flags & ~(flushFlag | fuaFlag | discardFlag | markFlag)) &&
            log.entries >= log.entriesInSuper)
            break;
        // Getting here means the super block still promises entries, so unknown flags are an error
        // and not the end of the log.
        if (flags & ~(flushFlag | fuaFlag | discardFlag | markFlag))
            fail(path + ": entry " + std::to_string(log.entries) + " has flags " +
                 std::to_string(flags));
        // From here on, at points past the header, to where the entry's data begins.
        at += ss;
        ++log.entries;
        // Leaves before the count field could be taken for a write.
        if (flags & markFlag) {
            ++log.marks;
            continue;
        }
        // A bare flush has no sectors: it adds a position below but no write.
        if (count > 0) {
            Write write{sector, count, at, (flags & discardFlag) != 0, (flags & fuaFlag) != 0};
            // A discard logs no bytes, so the next header follows at once; skipping count sectors
            // for it would lose the place in the log.
            if (!write.discard) {
                if (at + count * ss > b.size())
                    break; // the recorder stopped inside this entry
                at += count * ss;
            }
            // Added before the flush position is taken, so an entry that both writes and flushes
            // is counted in its own position: as the third write it gives 3.
            log.writes.push_back(write);
        }
        // A FUA write is durable once done, as if a flush of it alone followed.
        if (flags & flushFlag || flags & fuaFlag)
            log.flushes.push_back(log.writes.size());
    }
    return log;
}

// An image as a base file with writes laid over it, read a sector at a time.
class Card {
public:
    // Keeps a reference to the log, which must outlive the Card. The image is opened for reading
    // only; applied writes stay in memory.
    Card(const std::string& path, const Log& log) : log_(log) {
        fd_ = ::open(path.c_str(), O_RDONLY);
        if (fd_ < 0)
            fail(path + ": " + std::strerror(errno));
        struct stat info {};
        ::fstat(fd_, &info);
        size_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~Card() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // A later write replaces an earlier one on the same sector, so calls must follow the order of
    // the log. A null pointer stands for a discarded sector; other sectors point into the log's
    // bytes without a copy.
    void apply(const Write& write) {
        for (std::uint64_t i = 0; i < write.count; ++i)
            overlay_[write.sector + i] =
                write.discard ? nullptr : log_.bytes.data() + write.data + i * log_.sectorSize;
    }

    // Bytes at an offset of the image, in the log's sectors' grain.
    void read(std::uint64_t offset, unsigned char* out, std::size_t size) const {
        // Split at sector borders, as neighbouring sectors may come from the log and from the
        // file. With 512-byte sectors, 100 bytes at offset 1000 are read as 24 bytes from sector 1
        // and 76 from sector 2.
        const std::uint64_t ss = log_.sectorSize;
        while (size > 0) {
            const std::uint64_t sector = offset / ss, within = offset % ss;
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(ss - within, size));
            if (const auto found = overlay_.find(sector); found != overlay_.end()) {
                if (found->second == nullptr)
                    std::memset(out, 0, part);
                else
                    std::memcpy(out, found->second + within, part);
            } else if (::pread(fd_, out, part, static_cast<off_t>(offset)) !=
                       static_cast<ssize_t>(part)) {
                // What the file cannot give in full, such as a part past its end, reads as zeros.
                std::memset(out, 0, part);
            }
            out += part;
            offset += part;
            size -= part;
        }
    }

    std::uint64_t size() const { return size_; }

private:
    const Log& log_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::map<std::uint64_t, const unsigned char*> overlay_;
};

// Where a FAT volume keeps what says which bytes belong to which file.
struct FatLayout {
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint64_t fatStart = 0, fatBytes = 0, fats = 0; // in bytes
    // Also the border used by markMetadata: a write that starts below it counts as metadata
    // without a look at clusters.
    std::uint64_t dataStart = 0;                        // bytes; before it: boot, FATs, root
    std::uint64_t clusters = 0;
    std::uint32_t rootCluster = 0; // FAT32 only
    int bits = 16;

    std::uint64_t clusterBytes() const { return std::uint64_t{bytesPerSector} * sectorsPerCluster; }
    // Data clusters are numbered from 2, so cluster 2 lies at dataStart and, with 4096-byte
    // clusters, cluster 5 lies 12288 bytes further on. A number below 2 would wrap around;
    // folderClusters checks the range first.
    std::uint64_t clusterOffset(std::uint64_t cluster) const {
        return dataStart + (cluster - 2) * clusterBytes();
    }
};

// Takes the layout from the boot sector's little-endian fields. Sizes are turned into bytes here,
// so that later code can compare them with write offsets directly.
FatLayout readLayout(const Card& card) {
    unsigned char boot[512];
    card.read(0, boot, sizeof boot);
    FatLayout fat;
    fat.bytesPerSector = static_cast<std::uint32_t>(le(boot + 11, 2));
    fat.sectorsPerCluster = boot[13];
    const std::uint64_t reserved = le(boot + 14, 2);
    fat.fats = boot[16];
    const std::uint64_t rootEntries = le(boot + 17, 2);
    // The 16-bit count is 0 when the volume's size is in the 32-bit field instead.
    std::uint64_t totalSectors = le(boot + 19, 2);
    if (totalSectors == 0)
        totalSectors = le(boot + 32, 4);
    // A zero here marks FAT32, which keeps its FAT size in a wider field and its root folder in a
    // cluster chain.
    std::uint64_t fatSectors = le(boot + 22, 2);
    if (fatSectors == 0) {
        fatSectors = le(boot + 36, 4);
        fat.rootCluster = static_cast<std::uint32_t>(le(boot + 44, 4));
    }
    // Also keeps the divisions below from dividing by zero.
    if (fat.bytesPerSector < 512 || fat.sectorsPerCluster == 0 || fat.fats == 0 || fatSectors == 0)
        fail("the image holds no FAT file system");
    // Rounded up to whole sectors: 100 entries of 32 bytes are 3200 bytes and take 7 sectors of
    // 512. On FAT32 the entry count is 0, and so is this.
    const std::uint64_t rootSectors =
        (rootEntries * 32 + fat.bytesPerSector - 1) / fat.bytesPerSector;
    fat.fatStart = reserved * fat.bytesPerSector;
    fat.fatBytes = fatSectors * fat.bytesPerSector;
    fat.dataStart = fat.fatStart + fat.fats * fat.fatBytes + rootSectors * fat.bytesPerSector;
    fat.clusters = (totalSectors - fat.dataStart / fat.bytesPerSector) / fat.sectorsPerCluster;
    // The FAT type follows from the cluster count alone: 4084 clusters mean 12 bits, 4085 mean 16.
    fat.bits = fat.clusters < 4085 ? 12 : fat.clusters < 65525 ? 16 : 32;
    return fat;
}

// Looks the cluster up in the first FAT and returns the entry as it stands, end marks included;
// the caller's range check ends the chain.
std::uint32_t nextCluster(const Card& card, const FatLayout& fat, std::uint32_t cluster) {
    unsigned char entry[4] = {};
    if (fat.bits == 12) {
        // FAT12 entries take a byte and a half, two of them sharing three bytes. Cluster 4 starts
        // at byte 6 and uses the low 12 bits of the pair; cluster 5 starts at byte 7 and uses the
        // high 12.
        card.read(fat.fatStart + cluster + cluster / 2, entry, 2);
        const auto pair = static_cast<std::uint32_t>(le(entry, 2));
        return cluster % 2 ? pair >> 4 : pair & 0xFFF;
    }
    const std::size_t width = fat.bits == 16 ? 2 : 4;
    card.read(fat.fatStart + std::uint64_t{cluster} * width, entry, width);
    const auto next = static_cast<std::uint32_t>(le(entry, static_cast<int>(width)));
    // The top four bits of a FAT32 entry are reserved and not part of the cluster number.
    return fat.bits == 16 ? next : next & 0x0FFFFFFF;
}

// The clusters of every folder reachable from the root, as this image's FAT chains them.
void folderClusters(const Card& card, const FatLayout& fat, std::set<std::uint32_t>& found) {
    // First clusters of folders still to be walked. Scanning a folder adds its subfolders here, so
    // the tree is covered without recursion.
    std::vector<std::uint32_t> pending;
    if (fat.bits == 32)
        pending.push_back(fat.rootCluster);
    std::vector<std::uint64_t> rootRanges;
    auto scan = [&](std::uint64_t offset, std::uint64_t bytes) {
        std::vector<unsigned char> folder(bytes);
        card.read(offset, folder.data(), folder.size());
        for (std::size_t at = 0; at + 32 <= folder.size(); at += 32) {
            const unsigned char* entry = folder.data() + at;
            // A zero first byte means no entries follow. This ends the scan of the current range;
            // the walk below still takes the chain's further clusters.
            if (entry[0] == 0)
                return;
            // Skips deleted entries, parts of long names and plain files. The dot entries are
            // skipped because they lead back to the folder itself and its parent.
            if (entry[0] == 0xE5 || entry[11] == 0x0F || !(entry[11] & 0x10) || entry[0] == '.')
                continue;
            // The start cluster's low half is at offset 26; the high half at offset 20 has that
            // meaning on FAT32 alone.
            auto start = static_cast<std::uint32_t>(le(entry + 26, 2));
            if (fat.bits == 32)
                start |= static_cast<std::uint32_t>(le(entry + 20, 2)) << 16;
            pending.push_back(start);
        }
    };
    // On FAT12 and FAT16 the root is a fixed area before the data and has no cluster number. It is
    // scanned for subfolders but not added to found; its place below dataStart makes its writes
    // metadata.
    if (fat.bits != 32)
        scan(fat.fatStart + fat.fats * fat.fatBytes,
             fat.dataStart - (fat.fatStart + fat.fats * fat.fatBytes));
    while (!pending.empty()) {
        const std::uint32_t first = pending.back();
        pending.pop_back();
        // End marks lie above the valid range and free entries below it, so both stop the loop, as
        // does an empty start cluster.
        for (std::uint32_t cluster = first; cluster >= 2 && cluster < fat.clusters + 2;
             cluster = nextCluster(card, fat, cluster)) {
            // A cluster met before means a loop or a shared chain; without this stop, a damaged
            // FAT could keep the walk going forever.
            if (!found.insert(cluster).second)
                break;
            scan(fat.clusterOffset(cluster), fat.clusterBytes());
        }
    }
}

// A write is the FAT's or a folder's when it touches what lies before the data area, or a
// cluster that is a folder's before the operation or after it.
void markMetadata(Log& log, const std::string& image) {
    // No writes are applied to this one, so it shows the image as it was before the operation.
    Card before(image, log);
    const FatLayout fat = readLayout(before);
    std::set<std::uint32_t> folders, foldersAfter;
    folderClusters(before, fat, folders);
    Card after(image, log);
    for (const Write& write : log.writes)
        after.apply(write);
    // Uses the layout read before the writes, so the operation must not change the volume's
    // geometry.
    folderClusters(after, fat, foldersAfter);
    log.folderClustersBefore = folders.size();
    log.folderClustersAfter = foldersAfter.size();
    // Both sets are needed: a new folder's cluster is found only after the operation, a removed
    // folder's perhaps only before it.
    folders.insert(foldersAfter.begin(), foldersAfter.end());
    for (Write& write : log.writes) {
        const std::uint64_t start = write.sector * log.sectorSize;
        const std::uint64_t end = start + write.count * log.sectorSize;
        write.metadata = start < fat.dataStart;
        for (auto cluster = folders.begin(); !write.metadata && cluster != folders.end();
             ++cluster) {
            const std::uint64_t at = fat.clusterOffset(*cluster);
            // Both ranges exclude their end, so touching is not overlapping: a write over bytes
            // 8192 to 12288 misses a cluster that starts at 12288.
            write.metadata = start < at + fat.clusterBytes() && at < end;
        }
    }
}

struct Options {
    std::uint64_t seed = 1;
    // How many subsets to sample from an interval longer than allSubsetsUpTo.
    std::size_t subsets = 6;
    // An interval of n writes has 2^n - 2 subsets that are neither empty nor full, so the default
    // of 6 gives at most 62 states for one interval.
    std::size_t allSubsetsUpTo = 6;
};

// One state: which writes landed, each whole or its first `sectors` sectors.
struct State {
    std::string model;
    std::string description;
    // Kept in log order, since makeState writes them in turn and a later write must win over an
    // earlier one. The sector count is below the write's own only in the torn model.
    std::vector<std::pair<std::size_t, std::uint64_t>> landed; // write index, sectors
};

// Numbers writes from 1, though index counts from 0, to match the ranges in the reordered
// descriptions.
std::string describeWrite(const Log& log, std::size_t index) {
    const Write& w = log.writes[index];
    return "write " + std::to_string(index + 1) + " (sector " + std::to_string(w.sector) + ", " +
           std::to_string(w.count) + (w.metadata ? " sectors, FAT/folder)" : " sectors)");
}

// A state's place in the result is the INDEX that list prints and make takes. Both build the
// states anew, so they agree only when given the same log, image and options.
std::vector<State> enumerate(const Log& log, const Options& options) {
    std::vector<State> states;
    const std::size_t n = log.writes.size();
    // Gives one state more than there are writes: three writes give none, 1, 1-2 and 1-3.
    for (std::size_t done = 0; done <= n; ++done) {
        State state{"in-order",
                    done == 0 ? "no write landed" : "up to " + describeWrite(log, done - 1),
                    {}};
        for (std::size_t i = 0; i < done; ++i)
            state.landed.emplace_back(i, log.writes[i].count);
        states.push_back(state);
    }
    for (std::size_t torn = 0; torn < n; ++torn) {
        if (!log.writes[torn].metadata)
            continue;
        // Cutting after no sector or after the last would repeat an in-order state. A write of 4
        // sectors gives three states, a write of one sector gives none.
        for (std::uint64_t sectors = 1; sectors < log.writes[torn].count; ++sectors) {
            State state{"torn",
                        describeWrite(log, torn) + " cut after " + std::to_string(sectors) +
                            " sectors",
                        {}};
            for (std::size_t i = 0; i < torn; ++i)
                state.landed.emplace_back(i, log.writes[i].count);
            state.landed.emplace_back(torn, sectors);
            states.push_back(state);
        }
    }
    // Each interval between completed flushes, and after the last one.
    std::vector<std::size_t> bounds{0};
    // Repeated positions and those at 0 would make empty intervals and are dropped. Flushes at 0,
    // 2, 2 and 5 among 7 writes give the bounds 0, 2, 5 and 7.
    for (std::size_t flush : log.flushes)
        if (flush > bounds.back())
            bounds.push_back(flush);
    if (bounds.back() < n)
        bounds.push_back(n);
    // One generator serves all intervals in turn, so a change in how many subsets one takes also
    // changes the samples of those after it.
    std::mt19937_64 random(options.seed);
    for (std::size_t k = 1; k < bounds.size(); ++k) {
        const std::size_t from = bounds[k - 1], size = bounds[k] - from;
        // Neither none nor all: those are in-order states.
        std::set<std::vector<bool>> chosen;
        // Bit i of the mask says whether the interval's write i landed. Three writes give the
        // masks 1 to 6; a single write gives none. The limit of 64 keeps the shift within the
        // type's width.
        if (size < 64 && size <= options.allSubsetsUpTo) {
            for (std::uint64_t mask = 1; mask + 1 < (std::uint64_t{1} << size); ++mask) {
                std::vector<bool> subset(size);
                for (std::size_t i = 0; i < size; ++i)
                    subset[i] = (mask >> i & 1) != 0;
                chosen.insert(subset);
            }
        } else if (size >= 2) {
            std::bernoulli_distribution coin(0.5);
            // Duplicates do not make the set grow, so the tries are capped: an interval of two
            // writes has just two usable subsets and could never supply six.
            for (std::size_t tries = 0; chosen.size() < options.subsets && tries < 1000; ++tries) {
                std::vector<bool> subset(size);
                for (std::size_t i = 0; i < size; ++i)
                    subset[i] = coin(random);
                const auto kept = std::count(subset.begin(), subset.end(), true);
                if (kept > 0 && static_cast<std::size_t>(kept) < size)
                    chosen.insert(subset);
            }
        }
        // Goes through the set in its sorted order, not in the order of drawing. Writes after the
        // interval are left out of the state altogether.
        for (const auto& subset : chosen) {
            State state{"reordered", "", {}};
            for (std::size_t i = 0; i < from; ++i)
                state.landed.emplace_back(i, log.writes[i].count);
            std::string kept;
            for (std::size_t i = 0; i < size; ++i) {
                if (!subset[i])
                    continue;
                state.landed.emplace_back(from + i, log.writes[from + i].count);
                kept += (kept.empty() ? "" : ",") + std::to_string(from + i + 1);
            }
            // With two writes before an interval of three, of which the first and last landed,
            // this reads "writes 1-2, of 3-5 only 3,5".
            state.description = (from == 0 ? "" : "writes 1-" + std::to_string(from) + ", ") +
                                "of " + std::to_string(from + 1) + "-" +
                                std::to_string(from + size) + " only " + kept;
            states.push_back(state);
        }
    }
    return states;
}

// The two paths must name different files, because opening the output empties it before the first
// read.
void copyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    if (in < 0)
        fail(from + ": " + std::strerror(errno));
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        fail(to + ": " + std::strerror(errno));
    std::vector<char> buffer(1 << 20);
    for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;)
        if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got)
            fail(to + ": " + std::strerror(errno));
    ::close(in);
    // Some file systems report a failed write only at close.
    if (::close(out) != 0)
        fail(to + ": " + std::strerror(errno));
}

// Starts from a full copy of the image and lays the landed writes over it, so the image itself
// stays as it was for the next state.
void makeState(const Log& log, const State& state, const std::string& image,
               const std::string& output) {
    copyFile(image, output);
    const int out = ::open(output.c_str(), O_WRONLY);
    if (out < 0)
        fail(output + ": " + std::strerror(errno));
    // One sector of zeros stands in for the bytes a discard does not have, in line with what Card
    // reads for it.
    std::vector<unsigned char> zeros(log.sectorSize);
    for (const auto& [index, sectors] : state.landed) {
        const Write& w = log.writes[index];
        for (std::uint64_t i = 0; i < sectors; ++i) {
            const unsigned char* data =
                w.discard ? zeros.data() : log.bytes.data() + w.data + i * log.sectorSize;
            const auto at = static_cast<off_t>((w.sector + i) * log.sectorSize);
            if (::pwrite(out, data, log.sectorSize, at) != static_cast<ssize_t>(log.sectorSize))
                fail(output + ": " + std::strerror(errno));
        }
    }
    if (::close(out) != 0)
        fail(output + ": " + std::strerror(errno));
}

void summary(const Log& log, const std::vector<State>& states) {
    std::size_t metadata = 0, discards = 0, fua = 0;
    for (const Write& w : log.writes) {
        metadata += w.metadata;
        discards += w.discard;
        fua += w.fua;
    }
    std::printf("log: %llu entries (%llu counted by its super block), sector %u bytes\n",
                static_cast<unsigned long long>(log.entries),
                static_cast<unsigned long long>(log.entriesInSuper), log.sectorSize);
    std::printf("writes: %zu, of them FAT/folder %zu, discards %zu, FUA %zu; flushes %zu; marks "
                "%llu\n",
                log.writes.size(), metadata, discards, fua, log.flushes.size(),
                static_cast<unsigned long long>(log.marks));
    std::printf("folder clusters: %zu before, %zu after\n", log.folderClustersBefore,
                log.folderClustersAfter);
    std::map<std::string, std::size_t> perModel;
    for (const State& s : states)
        ++perModel[s.model];
    std::printf("states: %zu (in-order %zu, torn %zu, reordered %zu)\n", states.size(),
                perModel["in-order"], perModel["torn"], perModel["reordered"]);
    // Runs one past the last write so that a flush at the very end is printed too. A flush at
    // position 2 comes out between writes 2 and 3.
    for (std::size_t i = 0; i <= log.writes.size(); ++i) {
        for (std::size_t flush : log.flushes)
            if (flush == i)
                std::printf("  flush\n");
        if (i < log.writes.size())
            std::printf("  %s\n", describeWrite(log, i).c_str());
    }
}

// The text must be a number to its end: "12x" leaves end at the x and is refused, as is text
// without digits.
std::size_t number(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0')
        fail(std::string("not a number: ") + text);
    return static_cast<std::size_t>(value);
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        Options options;
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Options may stand anywhere among the arguments. One given last, without a value, is
            // taken as a plain argument.
            if ((arg == "--seed" || arg == "--subsets" || arg == "--all-subsets-up-to") &&
                i + 1 < argc) {
                const std::size_t value = number(argv[++i]);
                if (arg == "--seed")
                    options.seed = value;
                else if (arg == "--subsets")
                    options.subsets = value;
                else
                    options.allSubsetsUpTo = value;
            } else {
                args.push_back(arg);
            }
        }
        if (args.size() < 3)
            fail("usage: power_cut_states [--seed N] [--subsets N] [--all-subsets-up-to N] LOG "
                 "IMAGE summary|list|make INDEX OUTPUT");
        // The order matters: markMetadata needs the parsed writes, and enumerate needs their
        // metadata marks to find the writes to tear.
        Log log = parseLog(args[0]);
        markMetadata(log, args[1]);
        const std::vector<State> states = enumerate(log, options);
        if (args[2] == "summary") {
            summary(log, states);
        } else if (args[2] == "list") {
            for (std::size_t i = 0; i < states.size(); ++i)
                std::printf("%zu %s %s\n", i, states[i].model.c_str(),
                            states[i].description.c_str());
        } else if (args[2] == "make" && args.size() == 5) {
            // Counts from 0, as list prints it.
            const std::size_t index = number(args[3].c_str());
            if (index >= states.size())
                fail("no state " + args[3] + " of " + std::to_string(states.size()));
            makeState(log, states[index], args[1], args[4]);
        } else {
            // A make without exactly an index and an output path ends here too.
            fail("unknown command " + args[2]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "power_cut_states: %s\n", error.what());
        return 1;
    }
    return 0;
}
