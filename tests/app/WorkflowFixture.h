/*
 * Runs the window's workflows against a local service: the service starts first, its address goes
 * into the environment, and only then is the window opened and connected.
 */
#pragma once

#include "PumpUntil.h"
#include "WindowFixture.h"
#include "app/Workflows.h"
#include "platform/core/Worker.h"
#include "tools/sampleservice/SampleDataService.h"

#include <cstdlib>

namespace korvex::test {

// A connected main window talking to the project's sample data service on 127.0.0.1.
class WorkflowFixture : public WindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.Start(0));
        setenv("KORVEX_SERVICE_BASE", service.BaseAddress().c_str(), 1);
        setenv("KORVEX_PROFILE_PAGE_BASE", service.BaseAddress().c_str(), 1);
        WindowFixture::SetUp();
        app::ConnectWorkflows(*window);
    }

    void TearDown() override
    {
        platform::StopAllWorkers();
        WindowFixture::TearDown();
        // The service stops only after the workers have ended and the window is gone, so no
        // request of theirs is cut off.
        service.Stop();
        unsetenv("KORVEX_SERVICE_BASE");
        unsetenv("KORVEX_PROFILE_PAGE_BASE");
    }

    sampleservice::SampleDataService service;
};

}  // namespace korvex::test
