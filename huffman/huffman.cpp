// The Huffman codec: tree, heap, encoder with its bit writer, block validation and the table decoder.
#include "huffman/huffman.h"

#include "core/debug.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

namespace {

// The codec's fatal path: one line on the given stream, flushed, then exit code 1.
[[noreturn]] void codecFatal(std::ostream& stream, const std::string& message)
{
    stream << message << '\n';
    stream.flush();
    std::exit(1);
}

[[noreturn]] void outOfMemory() { codecFatal(std::cout, "Out of memory!"); }

TreeNode* newNode(std::uint8_t symbol, TreeNode* parent)
{
    TreeNode* node = new (std::nothrow) TreeNode{symbol, parent, nullptr, nullptr};
    if (node == nullptr) {
        outOfMemory();
    }
    return node;
}

// One cursor step: to target if that node exists; otherwise the cursor stays and the answer is false.
bool moveCursor(TreeNode*& cursor, TreeNode* target)
{
    if (target == nullptr) {
        return false;
    }
    cursor = target;
    return true;
}

std::unique_ptr<HuffmanTree> newTree()
{
    HuffmanTree* tree = new (std::nothrow) HuffmanTree;
    if (tree == nullptr) {
        outOfMemory();
    }
    return std::unique_ptr<HuffmanTree>(tree);
}

// A byte buffer, zeroed unless the caller writes every byte before anyone reads it.
std::unique_ptr<std::uint8_t[]> newBytes(std::size_t size, bool zeroed = true)
{
    std::uint8_t* bytes = zeroed ? new (std::nothrow) std::uint8_t[size]() : new (std::nothrow) std::uint8_t[size];
    if (bytes == nullptr) {
        outOfMemory();
    }
    return std::unique_ptr<std::uint8_t[]>(bytes);
}

std::uint32_t readLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t readLe64(const std::uint8_t* p)
{
    return std::uint64_t(readLe32(p)) | std::uint64_t(readLe32(p + 4)) << 32;
}

void writeLe64(std::uint8_t* p, std::uint64_t value)
{
    for (int k = 0; k < 8; ++k) {
        p[k] = std::uint8_t(value >> (8 * k));
    }
}

// The length-bit code with its first (most significant) bit moved to bit 0: the order of the stream.
std::uint32_t reverseCode(std::uint32_t code, int length)
{
    std::uint32_t reversed = 0;
    for (int j = 0; j < length; ++j) {
        reversed |= ((code >> j) & 1) << (length - 1 - j);
    }
    return reversed;
}

// The stream writer: codes enter a 64-bit accumulator, first stream bit lowest, and every group of
// codesPerStore codes is followed by one 8-byte store of which the whole bytes count. With at most 7
// bits left over and codes of at most 56 / codesPerStore bits the accumulator never overflows; the
// bytes stored past the written ones are zeros, and at most 7 of them fall beyond the stream.
// entries[b] holds the reversed code of byte value b from bit 8 up and its length in bits 0..7.
// Pinned by oracleEncode, the bit-by-bit writer of the codec tests, on codes of 1 to 32 bits.
template <int codesPerStore>
std::uint8_t* writeCodes(const std::uint64_t* entries, const std::uint8_t* data, std::int64_t n, std::uint8_t* out)
{
    std::uint64_t accumulator = 0;  // unstored bits, the oldest in bit 0
    unsigned bits = 0;              // bits in the accumulator, 0..7 after each store
    std::int64_t i = 0;
    for (; i + codesPerStore <= n; i += codesPerStore) {
        for (int k = 0; k < codesPerStore; ++k) {
            std::uint64_t entry = entries[data[i + k]];
            accumulator |= (entry >> 8) << bits;
            bits += unsigned(entry & 0xFF);
        }
        writeLe64(out, accumulator);
        out += bits >> 3;
        accumulator >>= bits & ~7u;
        bits &= 7;
    }
    for (; i < n; ++i) {
        std::uint64_t entry = entries[data[i]];
        accumulator |= (entry >> 8) << bits;
        bits += unsigned(entry & 0xFF);
        writeLe64(out, accumulator);
        out += bits >> 3;
        accumulator >>= bits & ~7u;
        bits &= 7;
    }
    // The last partial byte, its unused high bits zero.
    return bits != 0 ? out + 1 : out;
}

// One entry of a decoding table: the code whose bits, first bit lowest, start the table index.
struct LookupEntry {
    std::uint8_t symbol;  // byte value of the code
    std::uint8_t length;  // code length in bits, 1..the table's index bits; 0 = longer code or none
};

// Every code of at most bits bits into the 2^bits entries of table: entry v holds the code whose
// reversed bits are the low bits of v. Prefix-free codes leave at most one candidate per entry.
void fillLookup(LookupEntry* table, int bits, const std::uint32_t* codes, const std::uint8_t* lengths)
{
    std::memset(table, 0, sizeof(LookupEntry) << bits);
    for (int s = 0; s < kSymbolValues; ++s) {
        int length = lengths[s];
        if (length == 0 || length > bits) {
            continue;
        }
        for (std::uint32_t index = reverseCode(codes[s], length); index < 1u << bits; index += 1u << length) {
            table[index] = LookupEntry{std::uint8_t(s), std::uint8_t(length)};
        }
    }
}

// The multi-symbol table: one look-up at the next kMultiBits stream bits yields every code, up to
// kMultiSymbols of them, that lies wholly inside those bits. An entry holds the bits those codes
// take in bits 0..5 (0: the first code is longer than kMultiBits or there is none), their number in
// bits 6..7 and the symbols from bit 8 up, the first in bits 8..15.
constexpr int kMultiBits = 12;               // stream bits one look-up covers
constexpr int kMultiSize = 1 << kMultiBits;  // entries of the table
constexpr int kMultiSymbols = 3;             // codes one entry holds at most
constexpr int kMultiPerRefill = 3;           // look-ups per round: 3 x 12 bits of the 56 a refill gives, 20 left
constexpr int kMultiRoundBytes = kMultiPerRefill * kMultiSymbols + 4;  // output room one round needs at most
// Outputs shorter than this are decoded by single codes alone: building the table (some 4096
// entries of three dependent reads) would cost more than it saves.
constexpr int kMultiMinSymbols = 1 << 14;

// Up to three codes per entry from the single-code table of kMultiBits bits, without branches: a
// code is taken when the one before it was, it exists and it ends within the index. The bits past
// the known ones are zero in the index v >> used, so a code found there counts only if it ends in time.
void fillMultiLookup(std::uint32_t* multi, const LookupEntry* single)
{
    static_assert(kMultiSymbols == 3);
    for (std::uint32_t v = 0; v < std::uint32_t(kMultiSize); ++v) {
        const LookupEntry first = single[v];
        const unsigned take1 = first.length != 0;
        const unsigned used1 = first.length;
        const LookupEntry second = single[v >> used1];
        const unsigned take2 = take1 & (second.length != 0) & (used1 + second.length <= unsigned(kMultiBits));
        const unsigned used2 = used1 + take2 * second.length;
        const LookupEntry third = single[v >> used2];
        const unsigned take3 = take2 & (third.length != 0) & (used2 + third.length <= unsigned(kMultiBits));
        const unsigned used = used2 + take3 * third.length;
        const std::uint32_t symbols = take1 * first.symbol | take2 * second.symbol << 8 | take3 * third.symbol << 16;
        multi[v] = symbols << 8 | (take1 + take2 + take3) << 6 | used;
    }
}

// One 4-byte store of the low byte first, whatever the host's byte order.
void writeLe32(std::uint8_t* p, std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big) {
        value = value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
    }
    std::memcpy(p, &value, 4);
}

// Decodes from stream bit bitPos with the multi-symbol table, kMultiPerRefill look-ups a round, for
// as long as each refill reads before streamEnd, the output has room for a whole round and every
// look-up finds codes; the caller sees to the first round (15 stream bytes from bitPos's byte on,
// kMultiRoundBytes of output). Returns the stream bit where it stopped; i counts the bytes decoded.
// The bit buffer holds 56 bits or more after each refill and 20 or more at the end of a round, so
// the first look-up of a round need not wait for the refill's read: the look-ups wait only on one
// another. An entry without codes takes no bits and adds no bytes, so the look-ups after it in the
// round repeat it and one test at the end of the round finds it.
// Pinned by oracleDecode in the round-trip tests, which decode long streams of every code length,
// and by the broken streams that are met after long runs.
std::uint64_t decodeRuns(const std::uint32_t* multi, const std::uint8_t* stream, const std::uint8_t* streamEnd,
                         std::uint64_t bitPos, std::uint8_t* output, std::int32_t& i, std::int32_t wanted)
{
    const unsigned skip = unsigned(bitPos & 7);                        // bits of the first byte already decoded
    const std::uint8_t* next = stream + (bitPos >> 3) + 7;             // first stream byte past the buffer's bits
    std::uint64_t buffer = readLe64(next - 7) >> skip;                 // stream bits from bitPos on, the next in bit 0
    unsigned count = 56 - skip;                                        // bits of buffer counted as read
    std::uint8_t* out = output + i;                                    // next output byte
    std::uint8_t* const outLast = output + wanted - kMultiRoundBytes;  // last start of a whole round
    for (;;) {
        // Whole bytes up to 56 bits or more; the bits above count are the stream's already. The
        // first look-up takes its index from the bits held before, at least kMultiBits of them, so
        // that it need not wait for the read.
        const std::uint64_t held = buffer;
        buffer |= readLe64(next) << count;
        next += (63 - count) >> 3;
        count |= 56;
        std::uint32_t entry = multi[held & (kMultiSize - 1)];
        for (int k = 0;;) {
            // Four bytes stored: the symbols, then zeros that later symbols overwrite.
            writeLe32(out, entry >> 8);
            out += (entry >> 6) & 3;
            buffer >>= entry & 63;
            count -= entry & 63;
            if (++k == kMultiPerRefill) {
                break;
            }
            entry = multi[buffer & (kMultiSize - 1)];
        }
        if ((entry & 63) == 0 || next + 8 > streamEnd || out > outLast) {
            break;
        }
    }
    i = std::int32_t(out - output);
    return std::uint64_t(next - stream) * 8 - count;
}

}  // namespace

// ---- Code tree ----

HuffmanTree::HuffmanTree() : root_(newNode(0, nullptr)), cursor_(root_) {}

HuffmanTree::~HuffmanTree()
{
    // Post-order through the parent links: no recursion, however deep a chain of added children is.
    TreeNode* node = root_;
    while (node != nullptr) {
        if (node->child0 != nullptr) {
            node = node->child0;
        } else if (node->child1 != nullptr) {
            node = node->child1;
        } else {
            TreeNode* parent = node->parent;
            if (parent != nullptr) {
                (parent->child0 == node ? parent->child0 : parent->child1) = nullptr;
            }
            delete node;
            node = parent;
        }
    }
}

void HuffmanTree::setSymbol(std::uint8_t s) { cursor_->symbol = s; }

std::uint8_t HuffmanTree::symbol() const { return cursor_->symbol; }

bool HuffmanTree::toChild0() { return moveCursor(cursor_, cursor_->child0); }

bool HuffmanTree::toChild1() { return moveCursor(cursor_, cursor_->child1); }

bool HuffmanTree::toParent() { return moveCursor(cursor_, cursor_->parent); }

void HuffmanTree::toRoot() { cursor_ = root_; }

bool HuffmanTree::isLeaf() const { return cursor_->child0 == nullptr && cursor_->child1 == nullptr; }

void HuffmanTree::addChild0(std::uint8_t s)
{
    TreeNode* node = newNode(s, cursor_);
    node->child0 = cursor_->child0;
    if (node->child0 != nullptr) {
        node->child0->parent = node;
    }
    cursor_->child0 = node;
}

void HuffmanTree::addChild1(std::uint8_t s)
{
    TreeNode* node = newNode(s, cursor_);
    node->child1 = cursor_->child1;
    if (node->child1 != nullptr) {
        node->child1->parent = node;
    }
    cursor_->child1 = node;
}

void HuffmanTree::merge(HuffmanTree& other)
{
    QO_ASSERT(&other != this);
    // Both nodes exist before anything is relinked, so a failed allocation leaves both trees whole.
    TreeNode* newRoot = newNode(0, nullptr);
    TreeNode* taken = newNode(other.root_->symbol, newRoot);
    taken->child0 = other.root_->child0;
    taken->child1 = other.root_->child1;
    if (taken->child0 != nullptr) {
        taken->child0->parent = taken;
    }
    if (taken->child1 != nullptr) {
        taken->child1->parent = taken;
    }
    other.root_->child0 = nullptr;
    other.root_->child1 = nullptr;
    other.cursor_ = other.root_;
    newRoot->child0 = root_;
    newRoot->child1 = taken;
    root_->parent = newRoot;
    root_ = newRoot;
}

// ---- Min-heap ----

std::ostream& operator<<(std::ostream& out, const HeapEntry& entry)
{
    return out << "Number : " << entry.weight << "     Character : " << static_cast<const void*>(entry.tree);
}

MinHeap::MinHeap() : entries_(new (std::nothrow) HeapEntry[kHeapCapacity]), count_(0)
{
    if (entries_ == nullptr) {
        outOfMemory();
    }
}

void MinHeap::push(const HeapEntry& entry)
{
    if (count_ == kHeapCapacity) {
        codecFatal(std::cerr, "Heap overflow!");
    }
    int i = count_++;
    entries_[i] = entry;
    while (i > 0) {
        int parent = ((i + 1) >> 1) - 1;
        if (!(entries_[i] < entries_[parent])) {
            break;
        }
        std::swap(entries_[i], entries_[parent]);
        i = parent;
    }
}

HeapEntry MinHeap::pop()
{
    QO_ASSERT(count_ > 0);
    HeapEntry result = entries_[0];
    entries_[0] = entries_[--count_];
    int i = 0;
    for (;;) {
        int candidate = i;
        int left = 2 * i + 1;
        int right = 2 * i + 2;
        if (left < count_ && entries_[left] < entries_[candidate]) {
            candidate = left;
        }
        if (right < count_ && entries_[right] < entries_[candidate]) {
            candidate = right;
        }
        if (candidate == i) {
            break;
        }
        std::swap(entries_[i], entries_[candidate]);
        i = candidate;
    }
    return result;
}

// ---- Codec ----

HuffmanCodec::HuffmanCodec()
    : symbolCount_(0), codes_{}, lengths_{}, encodedLength_(0), counts_{}, walkDepth_(0), walkCode_(0)
{}

void HuffmanCodec::encode(const std::uint8_t* data, std::int64_t n)
{
    if (n <= 0) {
        codecFatal(std::cout, "Hmmm... no data!");
    }
    // symbolCount is signed 32-bit; a larger input could not be described by its block.
    if (n > INT32_MAX) {
        codecFatal(std::cout, "Too much data! " + std::to_string(n) + " bytes, at most 2147483647");
    }
    encodedLength_ = 0;
    symbolCount_ = std::int32_t(n);
    std::memset(counts_, 0, sizeof counts_);
    std::memset(codes_, 0, sizeof codes_);
    // Eight tallies side by side, one per byte of an 8-byte word, so that runs of one byte value do
    // not wait on one counter. Pinned by the round-trip tests, which compare every count with std::count.
    std::uint32_t tallies[8][kSymbolValues] = {};
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word = readLe64(data + i);
        for (int k = 0; k < 8; ++k) {
            ++tallies[k][(word >> (8 * k)) & 0xFF];
        }
    }
    for (; i < n; ++i) {
        ++tallies[0][data[i]];
    }
    for (int s = 0; s < kSymbolValues; ++s) {
        std::uint32_t sum = 0;
        for (const auto& tally : tallies) {
            sum += tally[s];
        }
        counts_[s] = sum;
    }

    // The leaves own their trees; merge empties all but the one that becomes the code tree.
    std::unique_ptr<HuffmanTree> leaves[kSymbolValues];
    int k = 0;
    for (int s = 0; s < kSymbolValues; ++s) {
        if (counts_[s] != 0) {
            leaves[s] = newTree();
            leaves[s]->setSymbol(std::uint8_t(s));
            heap_.push(HeapEntry{counts_[s], leaves[s].get()});
            ++k;
        }
    }
    std::cout << "Different characters found : " << k << '\n';
    for (int left = k; left != 1; --left) {
        HeapEntry a = heap_.pop();
        HeapEntry b = heap_.pop();
        a.tree->merge(*b.tree);
        heap_.push(HeapEntry{a.weight + b.weight, a.tree});
    }
    HuffmanTree* last = heap_.pop().tree;
    for (auto& leaf : leaves) {
        if (leaf.get() == last) {
            tree_ = std::move(leaf);
        }
    }
    tree_->toRoot();
    // A lone value would sit at depth 0 with an empty code; hung under child 0 it gets code 0 of 1 bit.
    if (k == 1) {
        tree_->addChild0(tree_->symbol());
    }

    std::memset(lengths_, 0, sizeof lengths_);
    walkDepth_ = 0;
    walkCode_ = 0;
    assignCodes();

    // Huffman codes are never longer on average than 8 bits, so the stream fits in n bytes.
    std::uint64_t total = 0;
    for (int s = 0; s < kSymbolValues; ++s) {
        total += std::uint64_t(lengths_[s]) * counts_[s];
    }
    std::uint64_t streamBytes = (total + 7) >> 3;
    QO_ASSERT(streamBytes <= std::uint64_t(n));
    buffer_ = newBytes(std::size_t(streamBytes) + kStreamPadding);

    std::uint64_t entries[kSymbolValues];
    int longest = 0;
    for (int s = 0; s < kSymbolValues; ++s) {
        entries[s] = std::uint64_t(reverseCode(codes_[s], lengths_[s])) << 8 | lengths_[s];
        longest = std::max(longest, int(lengths_[s]));
    }
    std::uint8_t* stream = buffer_.get();
    std::uint8_t* end = longest <= 14   ? writeCodes<4>(entries, data, n, stream)
                        : longest <= 18 ? writeCodes<3>(entries, data, n, stream)
                        : longest <= 28 ? writeCodes<2>(entries, data, n, stream)
                                        : writeCodes<1>(entries, data, n, stream);
    encodedLength_ = std::int32_t(end - stream);
    QO_ASSERT(std::uint64_t(encodedLength_) == streamBytes);
}

void HuffmanCodec::assignCodes()
{
    if (tree_->toChild0()) {
        ++walkDepth_;
        walkCode_ = walkCode_ << 1;
        assignCodes();
        tree_->toParent();
        --walkDepth_;
        walkCode_ >>= 1;
    }
    if (tree_->toChild1()) {
        ++walkDepth_;
        walkCode_ = walkCode_ << 1 | 1;
        assignCodes();
        tree_->toParent();
        --walkDepth_;
        walkCode_ >>= 1;
    }
    if (tree_->isLeaf()) {
        if (walkDepth_ > kMaxCodeLength) {
            codecFatal(std::cout, "BIT overflow!" + std::to_string(walkDepth_));
        }
        codes_[tree_->symbol()] = walkCode_;
        lengths_[tree_->symbol()] = std::uint8_t(walkDepth_);
    }
}

std::string HuffmanCodec::validateBlock(const std::uint8_t* block, int blockSize)
{
    if (blockSize < kBlockHeaderSize) {
        return "Block too short! " + std::to_string(blockSize) + " bytes, at least 1284";
    }
    std::int32_t count = std::int32_t(readLe32(block));
    if (count < 0) {
        return "Bad symbol count! " + std::to_string(count);
    }
    const std::uint8_t* lengths = block + kBlockLengthsOffset;
    std::uint32_t codes[kSymbolValues];
    for (int s = 0; s < kSymbolValues; ++s) {
        codes[s] = readLe32(block + kBlockCodesOffset + 4 * s);
        if (lengths[s] > kMaxCodeLength) {
            return "Bad code length! byte " + std::to_string(s) + " has " + std::to_string(lengths[s]) + " bits";
        }
        if (std::uint64_t(codes[s]) >> lengths[s] != 0) {
            return "Bad code! byte " + std::to_string(s) + " has bits set above its " + std::to_string(lengths[s]) +
                   " bits";
        }
    }
    // Prefix-free: no code starts another one of the same or greater length (equal codes included).
    for (int s = 0; s < kSymbolValues; ++s) {
        for (int t = s + 1; t < kSymbolValues && lengths[s] != 0; ++t) {
            if (lengths[t] == 0) {
                continue;
            }
            bool sFirst = lengths[s] <= lengths[t];
            int shorter = sFirst ? s : t;
            int longer = sFirst ? t : s;
            if (codes[longer] >> (lengths[longer] - lengths[shorter]) == codes[shorter]) {
                return "Codes not prefix-free! byte " + std::to_string(s) + " and byte " + std::to_string(t);
            }
        }
    }
    // Every code has at least one bit: a shorter stream cannot hold the count, and decode never
    // allocates more than eight result bytes per stream byte.
    std::int64_t streamBytes = blockSize - kBlockHeaderSize;
    if (count > 8 * streamBytes) {
        return "Stream too short! " + std::to_string(streamBytes) + " bytes cannot hold " + std::to_string(count) +
               " symbols";
    }
    return "";
}

void HuffmanCodec::loadEncoded(const std::uint8_t* block, int blockSize)
{
    std::string message = validateBlock(block, blockSize);
    if (!message.empty()) {
        codecFatal(std::cout, message);
    }
    symbolCount_ = std::int32_t(readLe32(block));
    for (int s = 0; s < kSymbolValues; ++s) {
        codes_[s] = readLe32(block + kBlockCodesOffset + 4 * s);
        lengths_[s] = block[kBlockLengthsOffset + s];
    }
    encodedLength_ = blockSize - kBlockHeaderSize;
    buffer_ = newBytes(std::size_t(encodedLength_) + kStreamPadding);
    std::memcpy(buffer_.get(), block + kBlockHeaderSize, std::size_t(encodedLength_));
}

std::unique_ptr<std::uint8_t[]> HuffmanCodec::decode()
{
    std::unique_ptr<std::uint8_t[]> result;
    std::string message = tryDecode(result);
    if (!message.empty()) {
        codecFatal(std::cout, message);
    }
    return result;
}

std::string HuffmanCodec::tryDecode(std::unique_ptr<std::uint8_t[]>& out)
{
    out.reset();
    tree_ = newTree();
    LookupEntry table[kLookupSize];
    fillLookup(table, kLookupBits, codes_, lengths_);
    const bool manyAtOnce = symbolCount_ >= kMultiMinSymbols;
    std::uint32_t multi[kMultiSize];
    if (manyAtOnce) {
        LookupEntry wide[kMultiSize];
        fillLookup(wide, kMultiBits, codes_, lengths_);
        fillMultiLookup(multi, wide);
    }
    for (int s = 0; s < kSymbolValues; ++s) {
        int length = lengths_[s];
        std::uint32_t code = codes_[s];
        if (length > kLookupBits) {
            tree_->toRoot();
            for (int j = length - 1; j >= 0; --j) {
                if ((code >> j) & 1) {
                    if (!tree_->toChild1()) {
                        tree_->addChild1(0);
                        tree_->toChild1();
                    }
                } else if (!tree_->toChild0()) {
                    tree_->addChild0(0);
                    tree_->toChild0();
                }
            }
            tree_->setSymbol(std::uint8_t(s));
        }
    }
    tree_->toRoot();

    // Handed out only when all symbolCount bytes are decoded, so it needs no zeros first.
    std::unique_ptr<std::uint8_t[]> result = newBytes(std::size_t(symbolCount_), false);
    std::uint8_t* output = result.get();
    const std::uint8_t* stream = buffer_.get();
    const std::int32_t streamLength = encodedLength_;
    const std::uint64_t endBit = std::uint64_t(streamLength) * 8;
    const std::int32_t wanted = symbolCount_;
    std::uint64_t bitPos = 0;  // stream bit of the next code, bit b of byte p being p x 8 + b
    std::int32_t i = 0;        // bytes decoded
    // The stream is followed by kStreamPadding zero bytes: the 8-byte look-ahead from any byte of the
    // stream, and a tree walk of at most kMaxCodeLength bits from there, read nothing outside it.
    while (i < wanted && bitPos < endBit) {
        // Far from both ends, several codes per look-up; a code the multi-symbol table does not hold
        // is left to the single-code steps below.
        if (manyAtOnce && wanted - i >= kMultiRoundBytes && (bitPos >> 3) + 15 <= std::uint64_t(streamLength)) {
            std::uint64_t stop = decodeRuns(multi, stream, stream + streamLength, bitPos, output, i, wanted);
            if (stop != bitPos) {
                bitPos = stop;
                continue;
            }
        }
        // After the shift the window holds at least 57 stream bits: room for five table codes. Near
        // the end of the stream or of the output only one is taken, and the end checks follow it.
        std::uint64_t window = readLe64(stream + (bitPos >> 3)) >> (bitPos & 7);
        int run = (bitPos >> 3) + 8 <= std::uint64_t(streamLength) && wanted - i >= 5 ? 5 : 1;
        int taken = 0;
        for (; taken < run; ++taken) {
            LookupEntry entry = table[window & (kLookupSize - 1)];
            if (entry.length == 0) {
                break;
            }
            output[i++] = entry.symbol;
            window >>= entry.length;
            bitPos += entry.length;
        }
        if (taken == run) {
            continue;
        }
        // Longer than kLookupBits, or no code at all: walk the decoding tree from the root.
        tree_->toRoot();
        do {
            unsigned b = (stream[bitPos >> 3] >> (bitPos & 7)) & 1;
            if (!(b != 0 ? tree_->toChild1() : tree_->toChild0())) {
                if (bitPos >= endBit) {
                    return "Stream too short! " + std::to_string(i) + " of " + std::to_string(wanted) +
                           " bytes decoded";
                }
                return "Bad stream! no code at bit " + std::to_string(bitPos);
            }
            ++bitPos;
        } while (!tree_->isLeaf());
        output[i++] = tree_->symbol();
    }
    // A last code that needed bits past the end was read from the padding: it is not in the stream.
    if (bitPos > endBit) {
        --i;
    }
    if (i < wanted) {
        return "Stream too short! " + std::to_string(i) + " of " + std::to_string(wanted) + " bytes decoded";
    }
    tree_->toRoot();
    out = std::move(result);
    return "";
}
