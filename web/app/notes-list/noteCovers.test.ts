import { expect, test } from 'vitest';
import { NoteCovers } from './noteCovers';

test('the cards of one turn share a request; a changed note asks again; a failure is not kept', async () => {
  const asked: string[][] = [];
  let fail = false;
  const covers = new NoteCovers(async (ids) => {
    asked.push([...ids]);
    if (fail) throw new Error('offline');
    return { a: 'sha256-a', c: 'sha256-c' };
  });
  const first = await Promise.all([covers.coverOf('a', 't1'), covers.coverOf('b', 't1'), covers.coverOf('a', 't1')]);
  expect(first).toEqual(['sha256-a', null, 'sha256-a']);
  expect(asked).toEqual([['a', 'b']]);

  expect(await covers.coverOf('a', 't1')).toBe('sha256-a');
  expect(asked).toHaveLength(1);
  expect(await covers.coverOf('a', 't2')).toBe('sha256-a');
  expect(asked).toEqual([['a', 'b'], ['a']]);

  fail = true;
  expect(await covers.coverOf('c', 't1')).toBeNull();
  fail = false;
  expect(await covers.coverOf('c', 't1')).toBe('sha256-c');
  expect(asked.slice(2)).toEqual([['c'], ['c']]);
});
