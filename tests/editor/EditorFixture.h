#pragma once

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace zarnell::test
{
/** One processor (with its meter server) for a whole suite of editor tests;
    editors come and go against it as a host's would. */
class EditorSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Editors open at their design size whatever display the tests run on
        // (the default zoom follows the primary display).
        setenv ("CVN_UI_ZOOM", "100", 1);
        processor = std::make_unique<ZarnellProcessor>();
        processor->prepareToPlay (48000.0, 512);
    }

    static void TearDownTestSuite() { processor.reset(); }

    static std::unique_ptr<ZarnellEditor> openEditor()
    {
        return std::unique_ptr<ZarnellEditor> (dynamic_cast<ZarnellEditor*> (processor->createEditor()));
    }

    static inline std::unique_ptr<ZarnellProcessor> processor;
};
} // namespace zarnell::test
