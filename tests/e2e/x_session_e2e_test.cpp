// The private X server of the end-to-end tests keeps its state when its last client leaves: the
// tests run xdotool again and again, often while no other client is connected, and a server
// that reset itself each time would refuse the connection made during the reset (the program's,
// say) and forget what the clients before had set up.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "common/x_session.h"

namespace {

TEST(XSessionE2E, WhatALeavingClientSetUpIsStillThereForTheNext) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  bool ok = false;
  const QString where = x.XDoToolOutput({"getmouselocation", "--shell"}, &ok);
  ASSERT_TRUE(ok) << "the server let no client in at once";
  const QRegularExpressionMatch root =
      QRegularExpression(QStringLiteral("WINDOW=(\\d+)")).match(where);
  ASSERT_TRUE(root.hasMatch()) << where.toStdString();

  // Each xdotool run is a client of its own that has left when the next starts.
  for (const QString& name : {QStringLiteral("first"), QStringLiteral("second")}) {
    ASSERT_TRUE(x.XDoTool({"set_window", "--name", name, root.captured(1)}));
    EXPECT_EQ(x.XDoToolOutput({"getwindowname", root.captured(1)}, &ok).toStdString(), name.toStdString());
    EXPECT_TRUE(ok) << "the server refused the next client";
  }
}

}  // namespace
