import type { NoteTemplate } from '../../api';
import { editedTemplates } from './TemplatesSection';

const own: NoteTemplate[] = [
  { id: 'a', name: 'Утро', content: '{}', builtIn: false },
  { id: 'b', name: 'Вечер', content: '{}', builtIn: false },
];

test.each([
  ['a rename collapses spaces', 'a', { rename: '  Раннее   утро ' }, ['Раннее утро', 'Вечер']],
  ['a blank name keeps the old one', 'a', { rename: '   ' }, ['Утро', 'Вечер']],
  ['a deletion drops only that template', 'b', 'delete' as const, ['Утро']],
  ['an unknown id changes nothing', 'x', 'delete' as const, ['Утро', 'Вечер']],
])('%s', (_name, id, change, names) => {
  expect(editedTemplates(own, id, change).map((template) => template.name)).toEqual(names);
});
