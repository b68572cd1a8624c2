// Tests of the code tree's cursor operations, the heap entries and the min-heap's order of equal weights.
#include "support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// A refused move is reported by a false return and leaves the cursor where it was, so callers can
// use the result as a loop condition.
TEST(HuffmanTree, NewTreeIsALoneRootThatTheCursorCannotLeave)
{
    HuffmanTree tree;
    EXPECT_TRUE(tree.isLeaf());
    EXPECT_FALSE(tree.toChild0());
    EXPECT_FALSE(tree.toChild1());
    EXPECT_FALSE(tree.toParent());
    EXPECT_EQ(tree.cursor(), tree.root());
    EXPECT_EQ(tree.root()->parent, nullptr);
    tree.setSymbol('q');
    EXPECT_EQ(tree.symbol(), 'q');
}

// Each add works at the cursor, here the root. Adding 'a' then 'b' on side 0 gives root, 'b', 'a'
// going down, and 'c' hangs alone on side 1.
TEST(HuffmanTree, AddedChildIsInsertedBetweenTheCursorAndItsOldChild)
{
    HuffmanTree tree;
    tree.addChild0('a');
    tree.addChild0('b');  // goes between the root and 'a'
    tree.addChild1('c');
    EXPECT_EQ(tree.cursor(), tree.root()) << "adding a child does not move the cursor";
    EXPECT_FALSE(tree.isLeaf());

    ASSERT_TRUE(tree.toChild0());
    EXPECT_EQ(tree.symbol(), 'b');
    EXPECT_FALSE(tree.isLeaf());
    ASSERT_TRUE(tree.toChild0());
    EXPECT_EQ(tree.symbol(), 'a');
    EXPECT_TRUE(tree.isLeaf());
    ASSERT_TRUE(tree.toParent());
    EXPECT_EQ(tree.symbol(), 'b');
    ASSERT_TRUE(tree.toParent());
    EXPECT_EQ(tree.cursor(), tree.root());

    ASSERT_TRUE(tree.toChild1());
    EXPECT_EQ(tree.symbol(), 'c');
    tree.toRoot();
    EXPECT_EQ(tree.cursor(), tree.root());
    // The walk above follows the cursor; these checks read the links themselves. The old child
    // stays on the side it was on, so the other side of 'b' is null.
    const TreeNode* b = tree.root()->child0;
    EXPECT_EQ(b->parent, tree.root());
    EXPECT_EQ(b->child0->parent, b);
    EXPECT_EQ(b->child1, nullptr);
}

// The two sides are treated differently: the left root node itself becomes child 0, while the
// right root's contents move to another node that becomes child 1.
TEST(HuffmanTree, MergeHangsBothRootsUnderANewRootAndEmptiesTheOther)
{
    HuffmanTree left;
    left.setSymbol('x');
    const TreeNode* oldLeftRoot = left.root();
    HuffmanTree right;
    right.setSymbol('r');
    right.addChild0('p');
    right.addChild1('q');
    const TreeNode* oldRightRoot = right.root();
    // Takes the cursor off the root, so that the check after the merge can tell that it was sent
    // back.
    ASSERT_TRUE(right.toChild1());

    left.merge(right);

    const TreeNode* root = left.root();
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->child0, oldLeftRoot);
    EXPECT_EQ(oldLeftRoot->parent, root);
    const TreeNode* taken = root->child1;
    ASSERT_NE(taken, nullptr);
    // The right tree keeps its own root node, now childless, so a different node must carry 'r'
    // and the children's parent links must point to that one.
    EXPECT_NE(taken, oldRightRoot);
    EXPECT_EQ(taken->parent, root);
    EXPECT_EQ(taken->symbol, 'r');
    EXPECT_EQ(taken->child0->symbol, 'p');
    EXPECT_EQ(taken->child1->symbol, 'q');
    EXPECT_EQ(taken->child0->parent, taken);
    EXPECT_EQ(taken->child1->parent, taken);
    // After a merge this cursor is one level below the new root; toRoot() is needed before working
    // from the top.
    EXPECT_EQ(left.cursor(), oldLeftRoot) << "the merging tree's cursor stays where it was";

    EXPECT_EQ(right.root(), oldRightRoot);
    EXPECT_EQ(right.cursor(), right.root());
    EXPECT_TRUE(right.isLeaf());
}

// The release happens when the tree goes out of scope, after the last check. A release that
// recursed once per node would need a million nested calls here.
TEST(HuffmanTree, AVeryDeepChainIsReleasedWithoutRunningOutOfStack)
{
    constexpr int kDepth = 1'000'000;
    HuffmanTree tree;
    for (int i = 0; i < kDepth; ++i) {
        // The cursor stays at the root, so each add pushes the whole chain one level down without
        // walking it.
        tree.addChild0(std::uint8_t(i));
    }
    int depth = 0;
    while (tree.toChild0()) {
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(tree.symbol(), 0) << "the first child added ends up deepest";
}

TEST(HeapEntry, ComparesByWeightAloneAsUnsignedNumbers)
{
    HuffmanTree one;
    HuffmanTree other;
    struct Case {
        std::uint32_t a, b;
        bool less, greater, equal;
    };
    // The pair 7, 7 has different trees and must still be equal. Compared as signed numbers,
    // 0x80000000 and 0xFFFFFFFF would be negative and their rows would come out reversed.
    const Case cases[] = {
        {1, 2, true, false, false},           {2, 1, false, true, false},
        {7, 7, false, false, true},           {0x7FFFFFFF, 0x80000000u, true, false, false},
        {0xFFFFFFFFu, 0, false, true, false},
    };
    for (const Case& c : cases) {
        HeapEntry a{c.a, &one};
        HeapEntry b{c.b, &other};
        EXPECT_EQ(a < b, c.less) << c.a << " vs " << c.b;
        EXPECT_EQ(a > b, c.greater) << c.a << " vs " << c.b;
        EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
    }
}

TEST(HeapEntry, TextFormShowsTheWeightAndTheTreePointer)
{
    HuffmanTree tree;
    std::ostringstream written;
    written << HeapEntry{4711, &tree};
    std::ostringstream pointer;
    // The text of a pointer depends on the standard library, so the expected string is made by the
    // same stream formatting.
    pointer << static_cast<const void*>(&tree);
    EXPECT_EQ(written.str(), "Number : 4711     Character : " + pointer.str());
}

// Pushes the weights in order, each with its own tree, and returns the push positions in pop order.
std::vector<int> popOrder(const std::vector<std::uint32_t>& weights)
{
    // One array holds the trees so that a popped pointer minus its start gives the push position;
    // weights may therefore have at most kSymbolValues elements.
    static HuffmanTree trees[kSymbolValues];
    MinHeap heap;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        heap.push(HeapEntry{weights[i], &trees[i]});
    }
    std::vector<int> order;
    while (heap.count() > 0) {
        order.push_back(int(heap.pop().tree - trees));
    }
    return order;
}

// Equal weights do not leave first in, first out, so the exact order is pinned here.
TEST(MinHeap, EqualWeightsLeaveInTheOrderTheStrictSiftRulesGive)
{
    struct Case {
        std::vector<std::uint32_t> weights;
        std::vector<int> order;
    };
    // In the abracadabra row, popping c and d leaves 5 on top of r and b, both 2. The tie goes to
    // the left child, r, so 4 leaves before 1.
    const Case cases[] = {
        // pop 0 moves 3 to the top, where its equal children leave it
        {{1, 1, 1, 1}, {0, 3, 2, 1}},
        // the weights of abracadabra in byte order: a 5, b 2, c 1, d 1, r 2
        {{5, 2, 1, 1, 2}, {2, 3, 4, 1, 0}},
        {{3, 1, 2}, {1, 2, 0}},
        {{2, 2, 1, 2, 2}, {2, 4, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popOrder(c.weights), c.order) << ::testing::PrintToString(c.weights);
    }
}

TEST(MinHeap, HoldsItsFullCapacityAndPopsInWeightOrder)
{
    static HuffmanTree tree;
    MinHeap heap;
    std::vector<std::uint8_t> noise = randomBytes(kHeapCapacity, 99);
    for (int i = 0; i < kHeapCapacity; ++i) {
        // Weights run from 5 to 255005 and may repeat, hence the less-or-equal check below.
        // Sharing one tree is fine because the order depends on weight alone.
        heap.push(HeapEntry{std::uint32_t(noise[std::size_t(i)]) * 1000u + 5u, &tree});
    }
    EXPECT_EQ(heap.count(), kHeapCapacity);
    std::uint32_t previous = 0;
    for (int i = 0; i < kHeapCapacity; ++i) {
        std::uint32_t weight = heap.pop().weight;
        ASSERT_LE(previous, weight) << "pop " << i;
        previous = weight;
    }
    EXPECT_EQ(heap.count(), 0);
}

TEST(MinHeapDeathTest, OneEntryMoreThanTheCapacityEndsTheProcessOnStandardError)
{
    expectFatal(
        [] {
            static HuffmanTree tree;
            MinHeap heap;
            // The bound is inclusive: the first kHeapCapacity pushes must succeed and the one
            // after them must end the process.
            for (int i = 0; i <= kHeapCapacity; ++i) {
                heap.push(HeapEntry{1, &tree});
            }
        },
        "", "Heap overflow!\n");
}

}  // namespace
