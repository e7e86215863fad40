import type { Mark, TextRun } from './types';

// The run algebra: every text edit of a block goes through these functions.
// Each takes a run list and returns a new normalised one; offsets past the end
// are appended to (insertion) or clipped (everything else).

function emptyRun(): TextRun {
  return { text: '', marks: [] };
}

function attrsKey(mark: Mark): string | undefined {
  return mark.attrs === undefined ? undefined : JSON.stringify(mark.attrs);
}

/** Equal when the lists have the same length and, in order, the same type and attribute JSON text. */
export function marksEqual(a: readonly Mark[], b: readonly Mark[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i].type !== b[i].type) return false;
    if (a[i].attrs !== b[i].attrs && attrsKey(a[i]) !== attrsKey(b[i])) return false;
  }
  return true;
}

/** Joins neighbours with equal marks and drops empty runs; an empty result is one empty run. */
export function normalizeRuns(runs: readonly TextRun[]): TextRun[] {
  if (runs.length === 0) return [emptyRun()];
  const result: TextRun[] = [runs[0]];
  for (let i = 1; i < runs.length; i++) {
    const run = runs[i];
    const last = result[result.length - 1];
    if (marksEqual(last.marks, run.marks)) {
      result[result.length - 1] = { text: last.text + run.text, marks: last.marks };
    } else if (run.text !== '') {
      result.push(run);
    }
  }
  const kept = result.filter((run) => run.text !== '');
  return kept.length === 0 ? [emptyRun()] : kept;
}

/** Inserts `text` carrying exactly `marks` at `offset`; past the end it is appended. */
export function insertIntoRuns(
  runs: readonly TextRun[],
  offset: number,
  text: string,
  marks: readonly Mark[] = [],
): TextRun[] {
  const inserted: TextRun = { text, marks: marks.map(copyMark) };
  const result: TextRun[] = [];
  let remaining = offset;
  let i = 0;
  for (; i < runs.length; i++) {
    const run = runs[i];
    if (remaining > run.text.length) {
      result.push(run);
      remaining -= run.text.length;
      continue;
    }
    if (remaining === run.text.length) {
      result.push(run, inserted);
    } else {
      if (remaining > 0) result.push({ text: run.text.slice(0, remaining), marks: run.marks });
      result.push(inserted);
      result.push({ text: run.text.slice(remaining), marks: run.marks });
    }
    result.push(...runs.slice(i + 1));
    return normalizeRuns(result);
  }
  result.push(inserted);
  return normalizeRuns(result);
}

/** Removes the text between `from` and `to`. */
export function deleteFromRuns(runs: readonly TextRun[], from: number, to: number): TextRun[] {
  if (to <= from) return normalizeRuns(runs);
  const result: TextRun[] = [];
  let start = 0;
  for (const run of runs) {
    const end = start + run.text.length;
    if (end <= from || start >= to) {
      result.push(run);
    } else {
      const text = run.text.slice(0, Math.max(0, from - start)) + run.text.slice(Math.max(0, to - start));
      if (text !== '') result.push({ text, marks: run.marks });
    }
    start = end;
  }
  return result.length === 0 ? [emptyRun()] : normalizeRuns(result);
}

/** The runs of the text between `from` and `to`, cut to that range, with their marks. */
export function sliceRuns(runs: readonly TextRun[], from: number, to: number): TextRun[] {
  if (to <= from) return [];
  const result: TextRun[] = [];
  let start = 0;
  for (const run of runs) {
    const end = start + run.text.length;
    if (end > from && start < to) {
      result.push({ text: run.text.slice(Math.max(0, from - start), Math.min(run.text.length, to - start)), marks: run.marks });
    }
    start = end;
  }
  return result;
}

function mapRange(
  runs: readonly TextRun[],
  from: number,
  to: number,
  change: (marks: Mark[]) => Mark[],
): TextRun[] {
  const result: TextRun[] = [];
  let start = 0;
  for (const run of runs) {
    const end = start + run.text.length;
    if (end <= from || start >= to) {
      result.push(run);
    } else {
      const cutA = Math.max(0, from - start);
      const cutB = Math.min(run.text.length, to - start);
      if (cutA > 0) result.push({ text: run.text.slice(0, cutA), marks: run.marks });
      result.push({ text: run.text.slice(cutA, cutB), marks: change(run.marks) });
      if (cutB < run.text.length) result.push({ text: run.text.slice(cutB), marks: run.marks });
    }
    start = end;
  }
  return normalizeRuns(result);
}

/** Appends `mark` to the runs in [from, to) that have no mark of its type; existing marks keep their attributes. */
export function addMarkToRuns(runs: readonly TextRun[], from: number, to: number, mark: Mark): TextRun[] {
  return mapRange(runs, from, to, (marks) =>
    marks.some((m) => m.type === mark.type) ? marks : [...marks, copyMark(mark)],
  );
}

/** Removes every mark of `markType` from the runs in [from, to). */
export function removeMarkFromRuns(runs: readonly TextRun[], from: number, to: number, markType: string): TextRun[] {
  return mapRange(runs, from, to, (marks) => marks.filter((m) => m.type !== markType));
}

/** Splits the runs at `offset`; a run starting exactly there goes to the second list. */
export function splitRuns(runs: readonly TextRun[], offset: number): [TextRun[], TextRun[]] {
  const before: TextRun[] = [];
  const after: TextRun[] = [];
  let start = 0;
  for (const run of runs) {
    const end = start + run.text.length;
    if (end <= offset) {
      before.push(run);
    } else if (start >= offset) {
      after.push(run);
    } else {
      before.push({ text: run.text.slice(0, offset - start), marks: run.marks });
      after.push({ text: run.text.slice(offset - start), marks: run.marks });
    }
    start = end;
  }
  return [normalizeRuns(before), normalizeRuns(after)];
}

/** A copy of a mark (its attribute object copied one level deep). */
export function copyMark(mark: Mark): Mark {
  return mark.attrs === undefined ? { type: mark.type } : { type: mark.type, attrs: { ...mark.attrs } };
}
