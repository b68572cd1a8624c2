// The stand-alone Huffman codec: code trees, the min-heap of the encoder, and the coder itself.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

// ---- Limits ----
constexpr int kHeapCapacity = 1024;            // entries a MinHeap holds at most
constexpr int kMaxCodeLength = 32;             // longest code in bits that encode gives a byte value
constexpr int kLookupBits = 10;                // bits of a single-code table look-up; longer codes walk the tree
constexpr int kLookupSize = 1 << kLookupBits;  // entries of the decoding table, 2^kLookupBits
constexpr int kSymbolValues = 256;             // byte values, each with one code and one length
constexpr int kBlockHeaderSize = 1284;         // EncodedBlock bytes before the stream: 4 + 256 x 4 + 256
constexpr int kBlockCodesOffset = 4;           // EncodedBlock offset of the 256 little-endian 32-bit codes
constexpr int kBlockLengthsOffset = 1028;      // EncodedBlock offset of the 256 code lengths, one byte each
constexpr int kStreamPadding = 8;  // zero bytes kept after every stream so that look-ahead reads stay inside

// ---- Code tree ----
// One node of a code tree; a node with neither child is a leaf.
struct TreeNode {
    std::uint8_t symbol;  // byte value of a leaf; not meaningful in inner nodes
    TreeNode* parent;     // nullptr for the root
    TreeNode* child1;     // subtree reached with bit 1, nullptr if absent
    TreeNode* child0;     // subtree reached with bit 0, nullptr if absent
};

// A code tree that owns its nodes; all work on it goes through a cursor.
// Every node allocation that fails ends the process with "Out of memory!" on standard output.
class HuffmanTree {
public:
    HuffmanTree();  // a lone root, symbol 0, cursor on it
    ~HuffmanTree();
    HuffmanTree(const HuffmanTree&) = delete;
    HuffmanTree& operator=(const HuffmanTree&) = delete;

    void setSymbol(std::uint8_t s);  // symbol of the cursor node
    std::uint8_t symbol() const;     // symbol of the cursor node
    bool toChild0();                 // moves if that node exists, else stays and returns false
    bool toChild1();
    bool toParent();
    void toRoot();
    bool isLeaf() const;  // the cursor node has neither child
    // New node with symbol s as the cursor node's child on that side; a child already there
    // becomes the new node's child on the same side. The cursor does not move.
    void addChild0(std::uint8_t s);
    void addChild1(std::uint8_t s);
    // New root: child 0 is this tree's old root, child 1 a new node that takes over the symbol and
    // the children of other's root. other is left a lone root with its cursor on it; this cursor stays.
    void merge(HuffmanTree& other);

    const TreeNode* root() const { return root_; }
    const TreeNode* cursor() const { return cursor_; }

private:
    TreeNode* root_;    // owned, with everything below it
    TreeNode* cursor_;  // always a node of this tree
};

// ---- Min-heap ----
// A weighted tree waiting to be merged; entries compare by weight alone.
struct HeapEntry {
    std::uint32_t weight;  // occurrences of the tree's byte values together
    HuffmanTree* tree;     // not owned by the entry
};
inline bool operator<(const HeapEntry& a, const HeapEntry& b) { return a.weight < b.weight; }
inline bool operator>(const HeapEntry& a, const HeapEntry& b) { return a.weight > b.weight; }
inline bool operator==(const HeapEntry& a, const HeapEntry& b) { return a.weight == b.weight; }
// Text form "Number : <weight>     Character : <tree pointer>"; the codec never writes one.
std::ostream& operator<<(std::ostream& out, const HeapEntry& entry);

// A binary min-heap in a fixed array: parent of i is ((i + 1) >> 1) - 1, children 2i + 1, 2i + 2.
// Only strictly lighter entries move, so of equal weights the earlier one stays and the left child rises.
class MinHeap {
public:
    MinHeap();
    MinHeap(const MinHeap&) = delete;
    MinHeap& operator=(const MinHeap&) = delete;

    void push(const HeapEntry& entry);  // a 1025th entry ends the process: "Heap overflow!" on standard error
    HeapEntry pop();                    // the lightest entry; the heap must not be empty
    int count() const { return count_; }

private:
    std::unique_ptr<HeapEntry[]> entries_;  // kHeapCapacity entries, the first count_ in heap order
    int count_;                             // entries held, 0..kHeapCapacity
};

// ---- Codec ----
// Encodes a byte buffer into a packed bit stream of Huffman codes and decodes it again. The codes are
// written from their most significant bit, packed from bit 0 of each byte upwards, the tail zero-padded.
// A stream is decoded by the codec that encoded it or by one given its EncodedBlock with loadEncoded:
//   offset 0 symbol count (signed 32-bit), 4 the 256 codes (32-bit), 1028 the 256 lengths, 1284 the stream;
// all numbers little-endian. The codec never writes a block: its caller forms one from the accessors.
// Fatal conditions write one line on standard output (the heap's own on standard error) and exit(1).
class HuffmanCodec {
public:
    HuffmanCodec();
    HuffmanCodec(const HuffmanCodec&) = delete;
    HuffmanCodec& operator=(const HuffmanCodec&) = delete;

    // Counts, builds the code tree and the codes and writes the stream of data[0..n-1]. Writes
    // "Different characters found : <k>" on standard output. n must be 1..2^31-1.
    void encode(const std::uint8_t* data, std::int64_t n);
    // The symbolCount bytes of the stream; a stream that is cut short or holds a bit pattern that
    // is no code ends the process with the message tryDecode gives.
    std::unique_ptr<std::uint8_t[]> decode();
    // As decode, but returns "" and the bytes in out, or the message of the fault and nullptr in out.
    std::string tryDecode(std::unique_ptr<std::uint8_t[]>& out);
    // Takes symbol count, codes, lengths and a copy of the stream from an EncodedBlock; a block that
    // validateBlock refuses ends the process with its message.
    void loadEncoded(const std::uint8_t* block, int blockSize);
    // "" if loadEncoded can take the block, else the one-line message why not.
    static std::string validateBlock(const std::uint8_t* block, int blockSize);

    const std::uint8_t* encodedData() const { return buffer_.get(); }  // encodedLength() bytes, then zeros
    int encodedLength() const { return encodedLength_; }
    int symbolCount() const { return symbolCount_; }
    const std::uint32_t* codes() const { return codes_; }     // 256 codes, right-aligned
    const std::uint8_t* lengths() const { return lengths_; }  // 256 lengths in bits, 0 = value absent
    const std::uint32_t* counts() const { return counts_; }   // 256 counts of the last encode input
    const HuffmanTree* tree() const { return tree_.get(); }

private:
    void assignCodes();  // depth-first from the tree cursor, child 0 first

    std::int32_t symbolCount_;                // bytes of the uncoded data
    std::unique_ptr<HuffmanTree> tree_;       // code tree of the last encode or decoding tree of the last decode
    std::uint32_t codes_[kSymbolValues];      // code of each byte value, its last bit in bit 0
    std::uint8_t lengths_[kSymbolValues];     // code length in bits, 0 for a value that does not occur
    std::unique_ptr<std::uint8_t[]> buffer_;  // the stream, encodedLength_ bytes and kStreamPadding zeros
    std::int32_t encodedLength_;              // bytes of the stream
    std::uint32_t counts_[kSymbolValues];     // occurrences of each byte value in the last encode input
    MinHeap heap_;                            // working heap of encode
    int walkDepth_;                           // depth of the assignCodes cursor, 0 at the root
    std::uint32_t walkCode_;                  // code of the path to the assignCodes cursor
};
