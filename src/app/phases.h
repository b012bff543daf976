// The steps of a run that belong to other folders. Each forwards to the folder that owns
// it; a step whose folder does not exist yet does nothing.
#pragma once

#include <string>

#include "config/path_config.h"

namespace quorvel::app {

// Connects the collections to the tree reader and the template functions to template
// contexts, before the tree is read.
void InstallCollections();

// Adds the program's own filters to the template engine, before any template is parsed.
void RegisterProgramFilters();

// Stores the templates directory in which pages find their templates.
void SetTemplateDir(const std::string& dir);

// Reads the content tree of `input_base` (output below `output_base`), each directory
// inheriting from `defaults`.
void BuildContentTree(const std::string& input_base, const std::string& output_base,
                      const config::PathConfig& defaults);

// Renders every page of the tree, depth first.
void ProcessContent();

// Copies the assets directory and compresses its files if configured.
void ProcessAssets();

// Writes the web server configuration of the root.
void WriteWebserverConfig();

// Closes the job queue, stops the progress display and waits until every job has run.
void WaitForJobs();

// Registers the script filters of `dir` (which may also be a file or unreadable).
void RegisterFilters(const std::string& dir);

}  // namespace quorvel::app
