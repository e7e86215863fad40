import { createRef, type ReactElement } from 'react';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { BlockTypeIcon } from './BlockTypeIcon';
import { Button } from './Button';
import { MarkIcon } from './MarkIcon';
import { ToolbarGroup } from './ToolbarGroup';

describe('Button', () => {
  test('a ghost "md" button by default that forwards its ref and native attributes', async () => {
    const ref = createRef<HTMLButtonElement>();
    const onClick = vi.fn();
    render(<Button ref={ref} aria-label="Жирный" onClick={onClick}>B</Button>);
    const button = screen.getByRole('button', { name: 'Жирный' });
    expect(ref.current).toBe(button);
    expect(button).toHaveAttribute('type', 'button');
    expect(button).toHaveClass('h-8', 'px-3', 'bg-transparent', 'rounded-[12px]');
    await userEvent.click(button);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(Button.displayName).toBe('Button');
  });

  test('disabled: native attribute, 40 % opacity, no pointer events', async () => {
    const onClick = vi.fn();
    render(<Button disabled onClick={onClick}>Нельзя</Button>);
    const button = screen.getByRole('button', { name: 'Нельзя' });
    expect(button).toBeDisabled();
    expect(button).toHaveStyle({ opacity: '0.4', pointerEvents: 'none' });
    expect(button).toHaveClass('opacity-40', 'pointer-events-none');
    await userEvent.click(button, { pointerEventsCheck: 0 });
    expect(onClick).not.toHaveBeenCalled();
  });

  test.each([
    ['outline', false, 'bg-paper'],
    ['outline', true, 'bg-accent'],
    ['ghost', true, 'bg-accent'],
    ['default', false, 'bg-accent'],
  ] as const)('variant %s with active=%s looks %s', (variant, active, cls) => {
    render(<Button variant={variant} active={active}>x</Button>);
    const button = screen.getByRole('button');
    expect(button).toHaveClass(cls);
    if (active) expect(button).not.toHaveClass('bg-transparent', 'bg-paper');
  });

  test.each([
    ['sm', ['h-7', 'px-2', 'text-xs']],
    ['icon', ['h-8', 'w-8', 'p-0']],
  ] as const)('size %s', (size, classes) => {
    render(<Button size={size}>x</Button>);
    expect(screen.getByRole('button')).toHaveClass(...classes);
  });
});

test('ToolbarGroup is a group row with 2 px gaps', () => {
  render(<ToolbarGroup className="extra"><Button>a</Button></ToolbarGroup>);
  expect(screen.getByRole('group')).toHaveClass('flex', 'gap-[2px]', 'extra');
});

function svgOf(element: ReactElement): SVGSVGElement {
  const { container } = render(element);
  return container.querySelector('svg')!;
}

describe('MarkIcon', () => {
  test.each(['bold', 'italic', 'underline', 'strikethrough', 'code'])('%s has a drawing', (mark) => {
    const svg = svgOf(<MarkIcon mark={mark} />);
    expect(svg.querySelector('path')).not.toBeNull();
    expect(svg.querySelector('text')).toBeNull();
    expect(svg).toHaveAttribute('aria-hidden', 'true');
    expect(svg).toHaveAttribute('focusable', 'false');
    expect(svg).toHaveAttribute('width', '16');
    expect(svg).toHaveAttribute('viewBox', '0 0 24 24');
  });

  test.each([
    ['link', 'L'],
    ['noteLink', 'N'],
    ['', '?'],
  ])('%j without a drawing shows %s', (mark, letter) => {
    expect(svgOf(<MarkIcon mark={mark} size={20} />).querySelector('text')).toHaveTextContent(new RegExp(`^\\${letter}$`));
  });
});

describe('BlockTypeIcon', () => {
  const drawingOf = (type: string, attrs?: Record<string, unknown>) =>
    svgOf(<BlockTypeIcon type={type} attrs={attrs} />).innerHTML;

  test.each([
    ['warning', 'warning'],
    ['error', 'error'],
    ['tip', 'tip'],
    ['note', 'note'],
  ])('callout %s has its own glyph, different from info', (variant) => {
    expect(drawingOf('callout', { variant })).not.toBe(drawingOf('callout', { variant: 'info' }));
  });

  test.each([
    [{ variant: 'mystery' }],
    [{ variant: 3 }],
    [undefined],
  ])('callout with %j falls back to the info glyph', (attrs) => {
    expect(drawingOf('callout', attrs)).toBe(drawingOf('callout', { variant: 'info' }));
  });

  test.each([
    [{ level: 2 }, 2],
    [{ level: '3' }, 1],
    [undefined, 1],
  ])('heading with %j shows H and level %s, drawn with no text', (attrs, level) => {
    expect(drawingOf('heading', attrs)).toBe(drawingOf('heading', { level }));
    expect(svgOf(<BlockTypeIcon type="heading" attrs={attrs} />).querySelector('text')).toBeNull();
  });

  test('the three heading levels are drawn apart', () => {
    expect(new Set([1, 2, 3].map((level) => drawingOf('heading', { level }))).size).toBe(3);
  });

  test.each(['paragraph', 'blockquote', 'code', 'todo-item'])('%s has a drawing of its own', (type) => {
    const svg = svgOf(<BlockTypeIcon type={type} />);
    expect(svg.querySelector('text')).toBeNull();
    expect(svg).toHaveAttribute('aria-hidden', 'true');
  });

  test('any other type shows its initial', () => {
    expect(svgOf(<BlockTypeIcon type="divider" />).querySelector('text')).toHaveTextContent(/^D$/);
  });
});
