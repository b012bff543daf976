/*
 * A table-driven check of GuessLanguage: interpreter lines (including env with flags), markup
 * openings, diff headers and JSON shapes each pick a language. Unknown interpreters, text that
 * only looks bracketed and empty input return an empty name, meaning no guess.
 */
#include "highlight/engine/guess.h"

#include <gtest/gtest.h>

namespace highlight {
namespace {

TEST(GuessLanguage, Table) {
  struct Case {
    std::string_view code;
    std::string_view language;
  };
  // Each expected name is compared byte for byte with what GuessLanguage returns, so "PHP/PHP" and
  // "C++" must match exactly.
  const Case cases[] = {
      {"#!/bin/bash\nls\n", "Bash"},
      {"#!/bin/sh\n", "Bash"},
      {"#!/usr/bin/env python3 -u\nprint(1)\n", "Python"},
      {"#!/usr/bin/env -S node\n", "JavaScript"},
      {"#!/usr/bin/perl -w\n", "Perl"},
      {"#!/opt/bin/unknown\n", ""},
      {"<?php echo 1; ?>\n", "PHP/PHP"},
      {"<?xml version=\"1.0\"?>\n<a/>\n", "XML"},
      {"<!DOCTYPE html>\n<html></html>\n", "HTML"},
      {"  <html lang=\"en\">\n", "HTML"},
      {"diff --git a/x b/x\n", "Diff"},
      {"--- a/x\n+++ b/x\n@@ -1 +1 @@\n", "Diff"},
      {"{\n  \"a\": 1\n}\n", "JSON"},
      {"[1, 2]\n", "JSON"},
      {"[section]\nkey=value\n", ""},
      {"{ x }\n", ""},
      {"FROM debian:12\nRUN true\n", "Dockerfile"},
      {"#include <stdio.h>\nint main() {}\n", "C++"},
      {"package main\n\nfunc main() {}\n", "Go"},
      {"use std::io;\nfn main() {}\n", "Rust"},
      {"import os\n\ndef f():\n    pass\n", "Python"},
      {"just some words\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GuessLanguage(c.code), c.language) << c.code;
  }
}

}  // namespace
}  // namespace highlight
