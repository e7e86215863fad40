import { render } from '@testing-library/react';
import { SaveStatusDot } from './SaveStatusDot';

// Each row takes precedence over every row below it.
test.each([
  ['offline even with an error and unsaved changes', false, true, 'Сеть недоступна', 'offline', 'Storage offline'],
  ['an error even with unsaved changes', true, true, 'Сеть недоступна', 'error', 'Сеть недоступна'],
  ['unsaved changes', true, true, null, 'dirty', 'Unsaved changes'],
  ['saved', true, false, null, 'saved', 'Saved'],
])('the save dot shows %s', (_case, authenticated, dirty, error, state, title) => {
  const { getByRole } = render(<SaveStatusDot authenticated={authenticated} dirty={dirty} error={error} />);
  const dot = getByRole('status');
  expect(dot.getAttribute('data-save-state')).toBe(state);
  expect(dot.getAttribute('title')).toBe(title);
  expect(dot.getAttribute('aria-label')).toBe(title);
});
