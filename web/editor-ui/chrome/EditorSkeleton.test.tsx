import { render } from '@testing-library/react';
import { EditorSkeleton } from './EditorSkeleton';

test.each([
  ['desktop, header above the shell', { immersiveChrome: true }, 'outside', false],
  ['desktop, header in the surface', { immersiveChrome: true, headerInSurface: true }, 'inside', false],
  ['touch, header above and the dock below', { touchLayout: true }, 'outside', true],
])('%s', (_case, props, header, dock) => {
  const { container } = render(<EditorSkeleton {...props} />);
  const placeholder = container.querySelector('.kov-editor-skeleton-header')!;
  expect(placeholder.closest('.kov-editor-work-area-content') ? 'inside' : 'outside').toBe(header);
  expect(container.querySelector('.kov-touch-dock') !== null).toBe(dock);
  expect(container.querySelectorAll('.kov-editor-skeleton').length).toBeGreaterThan(10);
});

test('the skeleton takes the stored width on desktop and full width without one', () => {
  const track = (width?: number) =>
    render(<EditorSkeleton contentWidthPx={width} />).container.querySelector<HTMLElement>('.kov-editor-work-area')!;
  expect(track(712.4).style.getPropertyValue('--kov-editor-work-area-width')).toBe('712px');
  expect(track().dataset.editorResized).toBe('false');
});
