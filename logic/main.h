#pragma once
// The entry point of the application logic, run by the embedded view.

#include "app/app_state.h"
#include "embedding/embedded_view.h"

#include <QCoroTask>

#include <memory>

namespace kestrane::app
{

// The start: launch screen, first-frame step, logging, the cloud app, then the second stage.
QCoro::Task<void> main(embedding::EmbeddedView &view);

// Attaches the console and the rotating file appender ("KESTRANE.log" in the application-support
// folder, made when missing) and writes the start record.
QCoro::Task<void> configureLogging(embedding::EmbeddedView *view);


} // namespace kestrane::app
