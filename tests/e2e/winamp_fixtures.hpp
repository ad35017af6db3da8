// The Winamp stand-in and the registry around it (tests/kit/player.hpp), the scene most player
// tests start from (tests/kit/player_scene.hpp), and tagged songs for it to play, for end-to-end
// tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e.hpp"
#include "language_fixture.hpp"
#include "tests/common/id3_tag_bytes.hpp"
#include "tests/kit/player.hpp"
#include "tests/kit/player_scene.hpp"

namespace tbp::e2e {

using tbp::host::PluginLibrary;

// A small MP3 file: an ID3v2.3 tag holding only a title, then a few bytes of audio.
inline std::string TaggedMp3(const std::string& title) {
  return testing::V2Tag(3, testing::TextFrame("TIT2", title)) + std::string(256, '\xFF');
}

}  // namespace tbp::e2e
