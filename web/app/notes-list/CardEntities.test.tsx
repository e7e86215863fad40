import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Entity } from '../../features/records';
import { CardEntities } from './CardEntities';

const entities: Entity[] = ['Анна', 'Борис', 'Вера', 'Глеб', 'Дина'].map((name, index) => ({ id: `e${index}`, name, type: 'person' }));

test('five entities: two chips and "+3"; the hidden ones list on hover, and a row toggles the filter without selecting the card', async () => {
  const toggle = vi.fn();
  const select = vi.fn();
  render(
    <div onClick={select}>
      <CardEntities entities={entities} isEntityFilterActive={(entity) => entity.id === 'e3'} onToggleEntityFilter={toggle} />
    </div>,
  );
  expect(screen.getByRole('button', { name: /Анна/ })).toBeInTheDocument();
  expect(screen.getByRole('button', { name: /Борис/ })).toBeInTheDocument();
  const more = screen.getByRole('button', { name: 'Скрытые сущности: Вера, Глеб, Дина' });
  expect(more).toHaveTextContent('+3');
  await userEvent.hover(more);
  expect(screen.getByText('Ещё сущности')).toBeInTheDocument();
  const row = screen.getByRole('button', { name: /^Глеб/ });
  expect(row).toHaveTextContent('✓');
  await userEvent.click(row);
  expect(toggle).toHaveBeenCalledWith(entities[3]);
  expect(select).not.toHaveBeenCalled();
});
