// Scenes that must each have a process of their own (the end of the guard
// happens once per process, and a window of the parent would be asked to
// end before the scene's): the parent test runs every test of a suite as a
// child process and wants, besides its exit code, a written "done".
#ifndef TOLVEK_TEST_SCENE_RUNNER_H
#define TOLVEK_TEST_SCENE_RUNNER_H

#include <windows.h>

// Written by a child that passed into the file named by its variable.
extern const char kSceneDone[];

// True in a child: the report variable names its report file.
bool InSceneChild(const char* szReportVariable);
// In a child's TearDown: writes kSceneDone when the scene passed.
void ReportSceneDone(const char* szReportVariable, bool bPassed);

// In the parent: runs each test of szSuite in a child of this program, one
// after the other, each given nTimeoutMs, and checks that each passed.
void RunEverySceneInChild(const char* szSuite, const char* szReportVariable,
                          DWORD nTimeoutMs);

#endif
