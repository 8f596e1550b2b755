// The pages of an Ogg file as it loads: which bytes are whole pages, and what is wrong with the
// rest.
#pragma once

#include <cstdint>
#include <vector>

namespace t4::platform {

// What is wrong with a song that loaded all the same: it plays what of it is whole.
enum class OggDamage {
  None,
  Cut,     // the file ends inside a page, or before the last page of a stream
  Broken,  // bytes that are no page (before, between or after the pages), or pages missing
};

// Where a link's pages start among the kept ones, and where the page that completes its three
// headers ends: the decoder reads those pages in one go when it starts the link, and builds what
// its setup header asks (VorbisSetupWork).
struct OggLinkPages {
  size_t start = 0;
  size_t headersEnd = 0;
  uint32_t setupWork = 0;
};

// Keeps the whole pages of the file only, of the stream the decoder plays in each link, moved
// together in their order, so that the decoder never searches for a page among other bytes or
// passes over another stream's pages: it would do so on the audio thread. A file that
// ends inside a page has that page rewritten to end after its last whole packet, so that a cut
// song plays up to the cut (the decoder drops a page that is not whole, and with it everything the
// cut left of it). A link kept under the same serial number as the link kept before it is given
// another (its pages' checksums made anew), so that the decoder sees every link start even in
// songs joined end to end that share a number. Takes one read through the file however many
// false page starts it holds.
// `links`, when given, receives where each link that is kept lies among the kept pages.
OggDamage KeepWholeOggPages(std::vector<uint8_t>& bytes, std::vector<OggLinkPages>* links = nullptr);

}  // namespace t4::platform
