import { render, screen } from '@testing-library/react';
import { Badge } from './Badge';
import { BrandLockup, BrandMark } from './BrandMark';
import { LoadingOrbit } from './LoadingOrbit';
import { Skeleton } from './Skeleton';

describe('LoadingOrbit', () => {
  test.each([
    [undefined, 20],
    ['sm', 16],
    ['lg', 28],
  ] as const)('size %s is %i px, a status named by its label', (size, px) => {
    render(<LoadingOrbit size={size} />);
    const status = screen.getByRole('status', { name: 'Загрузка' });
    expect(status).toHaveClass('app-loading-orbit');
    expect(status.style.width).toBe(`${px}px`);
    expect(status.querySelector('.app-loading-orbit-ring')).not.toBeNull();
    expect(status.querySelector('.app-loading-orbit-core')).not.toBeNull();
  });
});

test('Skeleton is hidden from assistive technology and keeps a radius given by the caller', () => {
  const { container } = render(
    <>
      <Skeleton className="h-4 w-10" />
      <Skeleton className="h-4 rounded-full" />
    </>,
  );
  const [plain, round] = Array.from(container.children);
  expect(plain).toHaveAttribute('aria-hidden', 'true');
  expect(plain).toHaveClass('app-skeleton', 'rounded-lg');
  expect(round).toHaveClass('rounded-full');
  expect(round).not.toHaveClass('rounded-lg');
});

test('BrandMark: decorative by default, an image titled "Kov" otherwise, gradient ids unique per instance', () => {
  const { container } = render(
    <>
      <BrandMark />
      <BrandMark decorative={false} />
    </>,
  );
  const [decorative, image] = Array.from(container.querySelectorAll('svg'));
  expect(decorative).toHaveAttribute('aria-hidden', 'true');
  expect(screen.getByRole('img', { name: 'Kov' })).toBe(image);
  const ids = Array.from(container.querySelectorAll('linearGradient')).map((gradient) => gradient.id);
  expect(new Set(ids).size).toBe(4);
  expect(ids.filter((id) => id.startsWith('kov-brand-bg-'))).toHaveLength(2);
  expect(ids.filter((id) => id.startsWith('kov-brand-mark-'))).toHaveLength(2);
  for (const svg of [decorative!, image!]) {
    const own = Array.from(svg.querySelectorAll('linearGradient')).map((gradient) => `url(#${gradient.id})`);
    const used = Array.from(svg.querySelectorAll('[fill^="url"],[stroke^="url"]')).map(
      (node) => node.getAttribute('fill') ?? node.getAttribute('stroke'),
    );
    expect(used.every((paint) => own.includes(paint!))).toBe(true);
  }
});

test('BrandLockup shows the product name and the subtitle', () => {
  render(<BrandLockup subtitle="Рабочее пространство" />);
  expect(screen.getByText('Kov')).toHaveClass('app-display');
  expect(screen.getByText('Рабочее пространство')).toHaveClass('uppercase');
});

test.each([
  ['default', 'border-border-dim'],
  ['blue', 'bg-accent-soft'],
  ['green', 'bg-accent'],
] as const)('Badge variant %s', (variant, cls) => {
  render(<Badge variant={variant}>метка</Badge>);
  expect(screen.getByText('метка')).toHaveClass('rounded-full', cls);
});
