/*
 * Tests the ROM decompressors: copy_back_reference on its own, then unpack_flag_lz and
 * unpack_descriptor_lz on hand-built streams, on round trips through the fixture encoders and at
 * the output limit. Each stream sits at offset 0x30 of an image. A decode yields the bytes plus
 * the end position just past the stream, or an error string. Hand-built cases end the image at the
 * stream's end, while round trips add trailing padding, so a decoder that overreads or misreports
 * its end fails one kind or the other.
 */
#include "rom/decompress.h"

#include "fixture/lz_encode.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <random>

namespace decompress_cases {

using namespace quillon;
using namespace quillon::rom;
using fixture::encode_descriptor_lz;
using fixture::encode_flag_lz;

namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
std::string error_text(Result<T> const& result)
{
    // Turns a result into comparable text, with "(no error)" on success so that an unexpected
    // success shows in the failure message.
    return result.has_value() ? std::string("(no error)") : result.error();
}

// Data with the structure art has: runs, repeats near and far, and noise.
Bytes sample_data(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data;
    while (data.size() < size) {
        switch (random() % 4) {
        case 0: // noise
            // random() % 20 gives 0 to 19 and the loop runs that plus one times, so noise adds 1
            // to 20 bytes.
            for (int i = random() % 20; i >= 0; --i)
                data.push_back(static_cast<std::uint8_t>(random()));
            break;
        case 1: // a run
            // A run is 2 to 301 copies of one value.
            data.insert(data.end(), 2 + random() % 300, static_cast<std::uint8_t>(random()));
            break;
        // Cases 2 and 3 both land here, so about half the steps copy earlier data.
        default: // a repeat of earlier data, near or far
            if (!data.empty()) {
                // The distance is capped by the data so far and by either 64 or 9000, so it never
                // points before the start.
                std::size_t distance = 1 + random() % std::min<std::size_t>(data.size(), random() % 2 ? 64 : 9000);
                std::size_t count = 2 + random() % 270;
                // Copying one byte at a time from an index that moves with the output lets count
                // exceed distance. The last distance bytes then repeat as a run, the same overlap
                // the decoders must handle.
                for (std::size_t i = 0; i < count; ++i)
                    data.push_back(data[data.size() - distance]);
            }
            break;
        }
    }
    // The last step can overshoot, so the result is cut back to exactly size. On empty data the
    // repeat branch adds nothing and the loop just draws again.
    data.resize(size);
    return data;
}

// The stream placed at `start` in an image with bytes after it, so the end position matters.
Bytes image_with(Bytes const& stream, std::size_t start = 0x30)
{
    // The 0xEE filler before and the 16 bytes after mean the decoder must start at start and stop
    // on its own end code, not at the image end.
    Bytes image(start, 0xEE);
    image.insert(image.end(), stream.begin(), stream.end());
    image.insert(image.end(), 16, 0xEE);
    return image;
}

} // namespace

// Arguments are output, distance, count and limit. Distance 3 over the three-byte output copies
// from its first byte.
TEST(CopyBackReference, RunsOverlapAndFailuresLeaveTheOutput)
{
    Bytes output { 1, 2, 3 };
    ASSERT_TRUE(copy_back_reference(output, 3, 2, 100).has_value()); // distance == length: from the first byte
    EXPECT_EQ(output, (Bytes { 1, 2, 3, 1, 2 }));
    ASSERT_TRUE(copy_back_reference(output, 1, 3, 100).has_value()); // shorter distance repeats as a run
    EXPECT_EQ(output, (Bytes { 1, 2, 3, 1, 2, 2, 2, 2 }));
    // Distance 9 exceeds the 8 bytes decoded so far. In the next call, count 3 would make 11 bytes
    // against a limit of 10.
    EXPECT_EQ(error_text(copy_back_reference(output, 9, 2, 100)), "back-reference precedes decoded data");
    EXPECT_EQ(error_text(copy_back_reference(output, 1, 3, 10)), "decoded data exceeds output limit");
    // The refused call appended nothing. The next call, which reaches exactly 10 bytes, succeeds,
    // so the limit itself is allowed.
    EXPECT_EQ(output.size(), 8u);
    EXPECT_TRUE(copy_back_reference(output, 1, 2, 10).has_value());
}

TEST(FlagLz, HandBuiltStreams)
{
    struct Case {
        char const* name;
        Bytes stream;
        std::string error;
        Bytes output;
    };
    // In the second case, 0x1F follows literals 1 and 2 as the third token and expands to 17 bytes
    // alternating 1 and 2. Five literals then finish the group of eight, 24 bytes in all.
    Case const cases[] = {
        { "header $0000 is one group of eight literals",
          { 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8 },
          "",
          { 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "mode 0 reference: distance 2, count 17",
          { 0x00, 0x00, 0x20, 1, 2, 0x1F, 3, 4, 5, 6, 7 },
          "",
          { 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 3, 4, 5, 6, 7 } },
        { "mode 3 reference: distance 2, count 3",
          { 0xC0, 0x00, 0x20, 1, 2, 0x03, 3, 4, 5, 6, 7 },
          "",
          { 1, 2, 1, 2, 1, 3, 4, 5, 6, 7 } },
        { "mode 3 reaches 128 back",
          { 0xC0, 0x00, 0x20, 1, 2, 0xFF, 3, 4, 5, 6, 7 },
          "back-reference precedes decoded data",
          {} },
        { "a first token that refers back",
          { 0x00, 0x00, 0x80, 0x00, 1, 2, 3, 4, 5, 6, 7 },
          "back-reference precedes decoded data",
          {} },
        { "cut off inside the group", { 0x00, 0x00, 0x00, 1, 2, 3 }, "truncated data at $000036", {} },
        { "cut off in the header", { 0x00 }, "truncated data at $000031", {} },
    };
    // These streams have nothing after them, so end equals the image size and truncation messages
    // name that size. For example, six bytes at 0x30 fail at $000036.
    for (auto const& c : cases) {
        Bytes image(0x30, 0xEE);
        image.insert(image.end(), c.stream.begin(), c.stream.end());
        auto result = unpack_flag_lz(image, 0x30, UNPACK_LIMIT);
        if (!c.error.empty()) {
            EXPECT_EQ(error_text(result), c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
        EXPECT_EQ(result->bytes, c.output) << c.name;
        EXPECT_EQ(result->end, 0x30 + c.stream.size()) << c.name;
    }
}

TEST(FlagLz, RoundTripsEveryModeAndReportsTheEnd)
{
    for (unsigned mode = 0; mode < 4; ++mode) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            // Sizes are whole groups of eight, from 64 for seed 11 (407 % 400 = 7) to 2968 for
            // seed 10, and each of the four modes gets all twenty.
            Bytes data = sample_data(8 * (1 + seed * 37 % 400), seed);
            auto stream = encode_flag_lz(data, mode);
            ASSERT_TRUE(stream.has_value()) << stream.error();
            auto result = unpack_flag_lz(image_with(*stream), 0x30, UNPACK_LIMIT);
            ASSERT_TRUE(result.has_value()) << "mode " << mode << " seed " << seed << ": " << result.error();
            EXPECT_EQ(result->bytes, data) << "mode " << mode << " seed " << seed;
            // end must be just past the encoded stream, not at the image end 16 bytes further on.
            EXPECT_EQ(result->end, 0x30 + stream->size());
        }
    }
}

TEST(FlagLz, OutputLimit)
{
    // Runs of 17 from mode 0 references reach exactly $10000 with whole groups.
    Bytes data = sample_data(UNPACK_LIMIT, 7);
    auto stream = encode_flag_lz(data, 0);
    ASSERT_TRUE(stream.has_value()) << stream.error();
    Bytes image = image_with(*stream);
    // Decoding exactly UNPACK_LIMIT bytes must succeed, so reaching the limit is allowed.
    auto exact = unpack_flag_lz(image, 0x30, UNPACK_LIMIT);
    ASSERT_TRUE(exact.has_value()) << exact.error();
    EXPECT_EQ(exact->bytes.size(), UNPACK_LIMIT);

    // Eight more bytes, one whole group, push the output past the limit.
    Bytes longer = data;
    longer.insert(longer.end(), 8, 0x42);
    auto over = encode_flag_lz(longer, 0);
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(error_text(unpack_flag_lz(image_with(*over), 0x30, UNPACK_LIMIT)), "decoded data exceeds output limit");
    // The same stream that fit fails when the limit is one byte lower.
    EXPECT_EQ(error_text(unpack_flag_lz(image, 0x30, UNPACK_LIMIT - 1)), "decoded data exceeds output limit");
}

TEST(DescriptorLz, HandBuiltStreams)
{
    // A $FFFF descriptor covers literals 1 to 16, and literal 17 is read under the second
    // descriptor, so the output counts 1 to 17.
    Bytes seventeen { 0xFF, 0xFF };
    for (std::uint8_t i = 1; i <= 15; ++i)
        seventeen.push_back(i);
    // The second descriptor comes right after the sixteenth bit, before the sixteenth literal's byte.
    seventeen.insert(seventeen.end(), { 0x05, 0x00, 16, 17, 0x00, 0x00, 0x00 });
    Bytes counting;
    for (std::uint8_t i = 1; i <= 17; ++i)
        counting.push_back(i);

    struct Case {
        char const* name;
        Bytes stream;
        std::string error;
        Bytes output;
    };
    // Short match d = $ff gives distance 1, so the literal 7 is repeated five more times, while d
    // = 0 would reach 256 back, past the single decoded byte. In the extra-byte cases after hi
    // $f8, 1 copies nothing so literal 3 follows 9 directly, and 2 copies three more nines. The
    // cut-off stream is five bytes at 0x30, so it fails at $000035, the image length.
    Case const cases[] = {
        { "bit 0 set starts with a literal", { 0x05, 0x00, 0xAB, 0x00, 0x00, 0x00 }, "", { 0xAB } },
        { "the seventeenth bit comes from the second descriptor", seventeen, "", counting },
        { "short match: d = $ff is distance 1, count 5",
          { 0x59, 0x00, 7, 0xFF, 0x00, 0x00, 0x00 },
          "",
          { 7, 7, 7, 7, 7, 7 } },
        { "long match hi $f8 lo $ff is distance 1",
          { 0x15, 0x00, 9, 0xFF, 0xFC, 0x00, 0x00, 0x00 },
          "",
          { 9, 9, 9, 9, 9, 9, 9 } },
        { "extra byte 1 copies nothing", { 0x2D, 0x00, 9, 0xFF, 0xF8, 0x01, 3, 0x00, 0x00, 0x00 }, "", { 9, 3 } },
        { "extra byte 2 copies 3", { 0x15, 0x00, 9, 0xFF, 0xF8, 0x02, 0x00, 0x00, 0x00 }, "", { 9, 9, 9, 9 } },
        { "short match d = 0 reaches 256 back", { 0x01, 0x00, 1, 0x00 }, "back-reference precedes decoded data", {} },
        { "long match before any output", { 0x02, 0x00, 0xFF, 0xF9 }, "back-reference precedes decoded data", {} },
        { "cut off before the extra byte", { 0x15, 0x00, 9, 0xFF, 0xF8 }, "truncated data at $000035", {} },
    };
    // Same checks as the flag-LZ table: errors compare text, and successes compare bytes and the
    // end position.
    for (auto const& c : cases) {
        Bytes image(0x30, 0xEE);
        image.insert(image.end(), c.stream.begin(), c.stream.end());
        auto result = unpack_descriptor_lz(image, 0x30, UNPACK_LIMIT);
        if (!c.error.empty()) {
            EXPECT_EQ(error_text(result), c.error) << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error();
        EXPECT_EQ(result->bytes, c.output) << c.name;
        EXPECT_EQ(result->end, 0x30 + c.stream.size()) << c.name;
    }
}

TEST(DescriptorLz, RoundTripsAcrossDescriptorReloads)
{
    struct Case {
        char const* name;
        fixture::DescriptorLzOptions options;
    };
    Case const cases[] = {
        { "references", {} },
        { "literals only", { .use_references = false } },
        { "no-op codes between tokens", { .no_op_every = 3 } },
    };
    for (auto const& c : cases) {
        // Every length from 0 to 70 moves the end code across a descriptor boundary.
        for (std::size_t size = 0; size < 70; ++size) {
            // Seeding with the size gives each length its own data.
            Bytes data = sample_data(size, static_cast<std::uint32_t>(size));
            Bytes stream = encode_descriptor_lz(data, c.options);
            auto result = unpack_descriptor_lz(image_with(stream), 0x30, UNPACK_LIMIT);
            ASSERT_TRUE(result.has_value()) << c.name << " size " << size << ": " << result.error();
            EXPECT_EQ(result->bytes, data) << c.name << " size " << size;
            EXPECT_EQ(result->end, 0x30 + stream.size()) << c.name << " size " << size;
        }
        // Larger inputs, from 2777 to 18770 bytes, cross many descriptor reloads.
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            Bytes data = sample_data(1000 + seed * 1777, seed);
            Bytes stream = encode_descriptor_lz(data, c.options);
            auto result = unpack_descriptor_lz(image_with(stream), 0x30, UNPACK_LIMIT);
            ASSERT_TRUE(result.has_value()) << c.name << " seed " << seed << ": " << result.error();
            EXPECT_EQ(result->bytes, data) << c.name << " seed " << seed;
            EXPECT_EQ(result->end, 0x30 + stream.size());
        }
    }
}

TEST(DescriptorLz, OutputLimitAndTruncation)
{
    Bytes data = sample_data(UNPACK_LIMIT, 11);
    Bytes stream = encode_descriptor_lz(data);
    Bytes image = image_with(stream);
    auto exact = unpack_descriptor_lz(image, 0x30, UNPACK_LIMIT);
    ASSERT_TRUE(exact.has_value()) << exact.error();
    // The full UNPACK_LIMIT bytes decode and match the input exactly.
    EXPECT_EQ(exact->bytes, data);

    Bytes longer = data;
    longer.push_back(0x42);
    // Literals only, so the byte past the limit arrives as a literal and not inside a reference.
    Bytes over = encode_descriptor_lz(longer, { .use_references = false });
    EXPECT_EQ(error_text(unpack_descriptor_lz(image_with(over), 0x30, UNPACK_LIMIT)),
              "decoded data exceeds output limit");

    // Cut anywhere, the stream names the image's length.
    for (std::size_t keep : { std::size_t { 1 }, std::size_t { 2 }, stream.size() / 2, stream.size() - 1 }) {
        // Keeping 1 byte, 2 bytes, half the stream or all but its last byte, with nothing after
        // it, each cut must report the image length as its position. Keeping 1 byte gives $000031.
        Bytes cut(0x30 + keep, 0xEE);
        std::copy_n(stream.begin(), keep, cut.begin() + 0x30);
        EXPECT_EQ(error_text(unpack_descriptor_lz(cut, 0x30, UNPACK_LIMIT)),
                  fmt::format("truncated data at ${:06x}", cut.size()))
            << keep;
    }
}

} // namespace decompress_cases
