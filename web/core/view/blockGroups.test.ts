import { drawsGrouped, planBlockGroups, replanBlockGroups, type BlockGroup } from './blockGroups';

const SIZE = 4;
const ids = (from: number, to: number, prefix = 'b') => Array.from({ length: to - from }, (_, i) => `${prefix}${from + i}`);

/** Groups of SIZE over b0…b(n-1), keyed 0, 1, 2, … */
function evenGroups(n: number): BlockGroup[] {
  const all = ids(0, n);
  return Array.from({ length: Math.ceil(n / SIZE) }, (_, key) => ({ key, ids: all.slice(key * SIZE, key * SIZE + SIZE) }));
}

function plan(previous: BlockGroup[], next: string[]) {
  let key = 1000;
  return planBlockGroups(previous, next, SIZE, () => key++);
}

/** The old key of every block that kept its group. */
function keyOf(groups: BlockGroup[]): Map<string, number> {
  return new Map(groups.flatMap((g) => g.ids.map((id) => [id, g.key] as const)));
}

const move = (list: string[], id: string, before: string | null) => {
  const rest = list.filter((x) => x !== id);
  const at = before === null ? rest.length : rest.indexOf(before);
  return [...rest.slice(0, at), id, ...rest.slice(at)];
};

describe('planBlockGroups', () => {
  const start = evenGroups(20); // five groups of four
  test.each([
    { name: 'nothing changed', next: ids(0, 20), moved: [] as string[] },
    { name: 'a block inserted inside a group', next: [...ids(0, 6), 'n1', ...ids(6, 20)], moved: [] },
    { name: 'a block inserted at the very start', next: ['n1', ...ids(0, 20)], moved: [] },
    { name: 'twelve blocks pasted inside a group', next: [...ids(0, 9), ...ids(0, 12, 'n'), ...ids(9, 20)], moved: [] },
    { name: 'a range across three groups removed', next: [...ids(0, 5), ...ids(15, 20)], moved: [] },
    { name: 'every block but one removed', next: ['b13'], moved: [] },
    { name: 'a block moved from the last group to the first', next: move(ids(0, 20), 'b18', 'b1'), moved: ['b18'] },
    { name: 'a block moved from the first group to the last', next: move(ids(0, 20), 'b1', 'b18'), moved: ['b1'] },
    { name: 'a block moved to the very end', next: move(ids(0, 20), 'b2', null), moved: ['b2'] },
    { name: 'two neighbours swapped across a boundary', next: move(ids(0, 20), 'b8', 'b7'), moved: ['b8'] },
    { name: 'all blocks new', next: ids(0, 30, 'n'), moved: [] },
  ])('$name: every block once, in order, groups in bounds, few others change group', ({ next, moved }) => {
    const groups = plan(start, next);
    expect(groups.flatMap((g) => g.ids)).toEqual(next);
    expect(new Set(groups.map((g) => g.key)).size).toBe(groups.length);
    for (const [i, group] of groups.entries()) {
      expect(group.ids.length).toBeLessThanOrEqual(2 * SIZE);
      if (i > 0) expect(group.ids.length + groups[i - 1].ids.length).toBeGreaterThanOrEqual(SIZE);
    }
    // An edit in one place moves at most a group's worth of the blocks it did not move itself.
    const before = keyOf(start);
    const after = keyOf(groups);
    const changed = next.filter((id) => before.has(id) && after.get(id) !== before.get(id) && !moved.includes(id));
    expect(changed.length).toBeLessThanOrEqual(SIZE);
  });

  test('a group grown past twice the size is cut into even parts, the first keeping its key', () => {
    const groups = plan(start, [...ids(0, 6), ...ids(0, 11, 'n'), ...ids(6, 20)]);
    const cut = groups.filter((g) => g.ids.some((id) => id.startsWith('n')));
    expect(cut[0].key).toBe(1);
    expect(cut.map((g) => g.ids.length)).toEqual([3, 4, 4, 4]);
  });

  test('a walk from nothing makes groups of the size', () => {
    expect(plan([], ids(0, 10)).map((g) => g.ids.length)).toEqual([3, 3, 4]);
    expect(plan([], [])).toEqual([]);
  });
});

describe('replanBlockGroups', () => {
  const start = evenGroups(40); // ten groups of four
  /** Groups of the given sizes over b0, b1, … keyed 0, 1, 2, … */
  const sized = (...sizes: number[]) => {
    let next = 0;
    return sizes.map((size, key) => ({ key, ids: ids(next, (next += size)) }));
  };

  test.each([
    { name: 'a block typed into (removed and inserted as itself)', groups: start, at: 17, removed: 1, inserted: ['b17'] },
    { name: 'a block inserted at a group boundary', groups: start, at: 20, removed: 0, inserted: ['n0'] },
    { name: 'twenty blocks pasted', groups: start, at: 9, removed: 0, inserted: ids(0, 20, 'n') },
    { name: 'a range across four groups removed', groups: start, at: 6, removed: 13, inserted: [] },
    { name: 'all but the first block replaced by one', groups: start, at: 1, removed: 39, inserted: ['n0'] },
    { name: 'the last blocks removed', groups: start, at: 35, removed: 5, inserted: [] },
    { name: 'a removal that leaves a small group beside a small neighbour', groups: sized(4, 7, 1, 4), at: 5, removed: 5, inserted: [] },
    { name: 'blocks added to nothing', groups: [], at: 0, removed: 0, inserted: ids(0, 10) },
  ])('$name: every block once, in order, in bounds; groups away from the edit stay the very groups', ({ groups, at, removed, inserted }) => {
    let key = 1000;
    const all = groups.flatMap((g) => g.ids);
    const next = [...all.slice(0, at), ...inserted, ...all.slice(at + removed)];
    const replan = replanBlockGroups(groups, at, removed, inserted, SIZE, () => key++);
    expect(replan.groups.flatMap((g) => g.ids)).toEqual(next);
    for (const [i, group] of replan.groups.entries()) {
      expect(group.ids.length).toBeGreaterThan(0);
      expect(group.ids.length).toBeLessThanOrEqual(2 * SIZE);
      if (i > 0) expect(group.ids.length + replan.groups[i - 1].ids.length).toBeGreaterThanOrEqual(SIZE);
    }
    expect(replan.groups.slice(0, replan.first)).toEqual(groups.slice(0, replan.first));
    replan.groups.slice(0, replan.first).forEach((group, i) => expect(group).toBe(groups[i]));
    const after = replan.groups.slice(replan.first + replan.planned);
    after.forEach((group, i) => expect(group).toBe(groups[replan.first + replan.replaced + i]));
    expect(replan.start).toBe(replan.groups.slice(0, replan.first).reduce((n, g) => n + g.ids.length, 0));
    // Only the groups around the edit are planned again.
    expect(replan.replaced).toBeLessThanOrEqual(Math.ceil(removed / SIZE) + 4);
  });
});

describe('drawsGrouped', () => {
  const grouping = { size: 100, groupFrom: 2000, flatBelow: 1500 };
  test.each([
    [1999, false, false],
    [2000, false, true],
    [1500, true, true],
    [1499, true, false],
    [1700, false, false],
  ])('%i blocks, grouped now: %s → %s', (count, now, expected) => {
    expect(drawsGrouped(grouping, count, now)).toBe(expected);
  });

  test('no grouping draws flat', () => {
    expect(drawsGrouped(null, 100_000, true)).toBe(false);
  });
});
