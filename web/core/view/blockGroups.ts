// Which top-level blocks share a group element in a long note. A group is a
// run of consecutive blocks that the page may skip drawing while it is out of
// view; the plan keeps blocks in the group they were in, so that an edit moves
// as few elements between groups as it can.

/** One group: the key of its element and its block ids, in document order. */
export interface BlockGroup {
  readonly key: number;
  readonly ids: readonly string[];
}

/** When a note is drawn in groups, and how large they are. */
export interface BlockGrouping {
  /** The number of blocks a new group gets; groups stay between half and twice this. */
  readonly size: number;
  /** A note of this many top-level blocks or more is drawn in groups. */
  readonly groupFrom: number;
  /** A grouped note is drawn flat again once it has fewer blocks than this. */
  readonly flatBelow: number;
}

/** Groups of 100 blocks from 2,000 blocks on, flat again below 1,500 (bench/editor). */
export const defaultBlockGrouping: BlockGrouping = { size: 100, groupFrom: 2000, flatBelow: 1500 };

/** Whether a note of `count` blocks is drawn in groups, given whether it is now. */
export function drawsGrouped(grouping: BlockGrouping | null, count: number, groupedNow: boolean): boolean {
  if (grouping === null) return false;
  return groupedNow ? count >= grouping.flatBelow : count >= grouping.groupFrom;
}

/**
 * The groups of the blocks `ids` (in order), starting from the `previous`
 * groups: every id lands in exactly one group and the groups list the ids in
 * order. A block stays in its old group when order allows; new and moved
 * blocks join the group they land in. Groups larger than twice `size` are cut
 * into even parts, and a group smaller than half of it joins the one before
 * when both fit in twice `size`. New groups take keys from `newKey`.
 */
export function planBlockGroups(
  previous: readonly BlockGroup[],
  ids: readonly string[],
  size: number,
  newKey: () => number,
): BlockGroup[] {
  const groupOf = new Map<string, number>();
  previous.forEach((group, index) => {
    for (const id of group.ids) groupOf.set(id, index);
  });
  const kept = keptRuns(ids, groupOf, previous.length);

  const walked: Array<{ key: number; ids: string[] }> = [];
  let current = -1;
  ids.forEach((id, position) => {
    const index = groupOf.get(id);
    if (index !== undefined && index !== current && kept[position] === 1) {
      walked.push({ key: previous[index].key, ids: [] });
      current = index;
    } else if (walked.length === 0) {
      walked.push({ key: newKey(), ids: [] });
    }
    walked[walked.length - 1].ids.push(id);
  });
  return mergeSmall(splitLarge(walked, size, newKey), size);
}

/** The groups after an edit of the block order, and the stretch of them that was planned again. */
export interface GroupReplan {
  /** Every group, in order. */
  groups: BlockGroup[];
  /** The first group planned again; the groups before it and after the planned ones are the very groups given. */
  first: number;
  /** How many groups were planned again, and how many of the given ones, from `first` on, they replace. */
  planned: number;
  replaced: number;
  /** The position, in the new block order, of the first block of `groups[first]`. */
  start: number;
}

/**
 * The groups after `removed` blocks at position `at` of the grouped order were
 * replaced by the blocks `inserted`. Only the groups around the edit (those it
 * touches and one on either side) are planned again, as `planBlockGroups` plans
 * them; every other group stays as it is, so the work follows the size of the
 * edit, not of the note.
 */
export function replanBlockGroups(
  groups: readonly BlockGroup[],
  at: number,
  removed: number,
  inserted: readonly string[],
  size: number,
  newKey: () => number,
): GroupReplan {
  const starts: number[] = [];
  let total = 0;
  for (const group of groups) {
    starts.push(total);
    total += group.ids.length;
  }
  if (total === 0) {
    const planned = planBlockGroups(groups, inserted, size, newKey);
    return { groups: planned, first: 0, planned: planned.length, replaced: groups.length, start: 0 };
  }
  /** The index of the group that holds the block at `position`. */
  const groupAt = (position: number) => {
    let low = 0;
    let high = groups.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >>> 1;
      if (starts[middle] <= position) low = middle;
      else high = middle - 1;
    }
    return low;
  };
  const first = Math.max(0, groupAt(Math.max(0, at - 1)) - 1);
  const last = Math.min(groups.length - 1, groupAt(Math.min(total - 1, at + removed)) + 1);
  const start = starts[first];
  const old = groups.slice(first, last + 1).flatMap((group) => group.ids);
  const ids = [...old.slice(0, at - start), ...inserted, ...old.slice(at + removed - start)];
  const planned = planBlockGroups(groups.slice(first, last + 1), ids, size, newKey);
  return {
    groups: [...groups.slice(0, first), ...planned, ...groups.slice(last + 1)],
    first,
    planned: planned.length,
    replaced: last + 1 - first,
    start,
  };
}

/**
 * Marks (1 by position) the blocks that keep their old group: the runs of blocks
 * from one old group that form the heaviest sequence of runs whose groups
 * never go back. Every other block was moved or is new.
 */
function keptRuns(ids: readonly string[], groupOf: ReadonlyMap<string, number>, groupCount: number): Uint8Array {
  const runs: Array<{ group: number; from: number; to: number }> = [];
  ids.forEach((id, position) => {
    const group = groupOf.get(id);
    if (group === undefined) return;
    const last = runs[runs.length - 1];
    if (last !== undefined && last.group === group && last.to === position) last.to = position + 1;
    else runs.push({ group, from: position, to: position + 1 });
  });

  // best[i]: the weight of the heaviest such sequence that ends with run i; a
  // prefix-maximum tree over group indices finds its predecessor.
  const tree = new Array<{ weight: number; run: number }>(groupCount + 1).fill({ weight: 0, run: -1 });
  const before = new Array<number>(runs.length);
  let end = { weight: 0, run: -1 };
  runs.forEach((run, i) => {
    let best = { weight: 0, run: -1 };
    for (let k = run.group + 1; k > 0; k -= k & -k) if (tree[k].weight > best.weight) best = tree[k];
    const entry = { weight: best.weight + run.to - run.from, run: i };
    before[i] = best.run;
    for (let k = run.group + 1; k <= groupCount; k += k & -k) if (entry.weight > tree[k].weight) tree[k] = entry;
    if (entry.weight > end.weight) end = entry;
  });

  const kept = new Uint8Array(ids.length);
  for (let i = end.run; i >= 0; i = before[i]) kept.fill(1, runs[i].from, runs[i].to);
  return kept;
}

function splitLarge(groups: Array<{ key: number; ids: string[] }>, size: number, newKey: () => number) {
  const result: Array<{ key: number; ids: string[] }> = [];
  for (const group of groups) {
    if (group.ids.length <= 2 * size) {
      result.push(group);
      continue;
    }
    const parts = Math.ceil(group.ids.length / size);
    for (let part = 0; part < parts; part++) {
      const from = Math.floor((part * group.ids.length) / parts);
      const to = Math.floor(((part + 1) * group.ids.length) / parts);
      result.push({ key: part === 0 ? group.key : newKey(), ids: group.ids.slice(from, to) });
    }
  }
  return result;
}

function mergeSmall(groups: Array<{ key: number; ids: string[] }>, size: number): BlockGroup[] {
  const result: Array<{ key: number; ids: string[] }> = [];
  for (const group of groups) {
    const last = result[result.length - 1];
    const small = group.ids.length < size / 2 || (last !== undefined && last.ids.length < size / 2);
    if (last !== undefined && small && last.ids.length + group.ids.length <= 2 * size) {
      // The larger of the two keeps its element, so fewer blocks change elements.
      const key = group.ids.length > last.ids.length ? group.key : last.key;
      result[result.length - 1] = { key, ids: last.ids.concat(group.ids) };
    } else {
      result.push(group);
    }
  }
  return result;
}
