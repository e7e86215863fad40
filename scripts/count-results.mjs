#!/usr/bin/env node
// Sums the results that the test runners left as JSON under a folder: Vitest's
// JSON report, GoogleTest's JSON output, and {passed, failed} records of our own.
// Prints "N passed, M failed" (prefixed by a label when given); exits 1 if any failed.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';

const [folder, flag, label] = process.argv.slice(2);

function* jsonFiles(dir) {
  let entries = [];
  try {
    entries = readdirSync(dir);
  } catch {
    return;
  }
  for (const entry of entries) {
    const full = path.join(dir, entry);
    if (statSync(full).isDirectory()) yield* jsonFiles(full);
    else if (entry.endsWith('.json')) yield full;
  }
}

function countsOf(report) {
  if (typeof report.numPassedTests === 'number') {
    // A Vitest run whose files failed to load counts those files as failures.
    const brokenFiles = (report.testResults ?? []).filter(
      (file) => file.status === 'failed' && (file.assertionResults ?? []).length === 0,
    ).length;
    return { passed: report.numPassedTests, failed: report.numFailedTests + brokenFiles };
  }
  if (typeof report.tests === 'number' && Array.isArray(report.testsuites)) {
    const skipped = report.testsuites
      .flatMap((suite) => suite.testsuite ?? [])
      .filter((test) => test.result === 'SKIPPED').length;
    const failed = (report.failures ?? 0) + (report.errors ?? 0);
    return { passed: report.tests - (report.disabled ?? 0) - skipped - failed, failed };
  }
  if (typeof report.passed === 'number') return { passed: report.passed, failed: report.failed ?? 0 };
  return { passed: 0, failed: 1 };
}

let passed = 0;
let failed = 0;
for (const file of jsonFiles(folder)) {
  let counts;
  try {
    counts = countsOf(JSON.parse(readFileSync(file, 'utf8')));
  } catch {
    counts = { passed: 0, failed: 1 };
  }
  passed += counts.passed;
  failed += counts.failed;
}
const line = `${passed} passed, ${failed} failed`;
console.log(flag === '--label' && label ? `${label}: ${line}` : line);
process.exit(failed > 0 ? 1 : 0);
