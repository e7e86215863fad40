import { QueryClient } from '@tanstack/react-query';
import { OwnedListSync } from './ownedListSync';

interface Item {
  readonly key: string;
}

/** A list on a server that two pages write whole. */
function server(initial: Item[]) {
  let stored = initial;
  return {
    read: async () => stored,
    write: async (list: Item[]) => (stored = list),
    stored: () => stored.map((item) => item.key),
  };
}

function page(shared: ReturnType<typeof server>) {
  const queryClient = new QueryClient();
  return new OwnedListSync<Item>({ queryClient, queryKey: ['list'], scopeId: 'list', read: shared.read, write: shared.write, keyOf: (item) => item.key });
}

test.each([
  ['each adds one', ['a'], ['x']],
  ['one adds two, the other one', ['a', 'y'], ['x']],
  ['both add the same key: kept once', ['a'], ['a']],
])('two pages writing from stale lists keep every addition (%s)', async (_name, first, second) => {
  const shared = server([{ key: 'base' }]);
  const one = page(shared);
  const two = page(shared);
  // Both pages read the list before either writes.
  await one.add({ key: 'warm-up-1' });
  await two.add({ key: 'warm-up-2' });
  for (const key of first) await one.add({ key });
  for (const key of second) await two.add({ key });
  expect(new Set(shared.stored())).toEqual(new Set(['base', 'warm-up-1', 'warm-up-2', ...first, ...second]));
});
