#pragma once
// The real program in a private X server over a throw-away root that holds a memory card's
// picture folder (root/card/DCIM/100TEST) and an empty destination (root/photos). Skipped where
// there is no X server to start.
#include <gtest/gtest.h>

#include <QString>

#include "common/real_program.h"
#include "common/x_session.h"

class CardProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
    ASSERT_TRUE(program_.MakeFolders({"/card/DCIM/100TEST", "/photos"}));
  }

  QString Card() const { return program_.Path("/card/DCIM/100TEST"); }
  QString Photos() const { return program_.Path("/photos"); }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
};
