import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { SettingsPanel } from './SettingsPanel';

describe('SettingsPanel', () => {
  it('shows every section as a region named by its heading, in the order given', () => {
    render(
      <SettingsPanel
        sections={[
          { id: 'first', title: 'Первый', Component: () => <p>тело первого</p> },
          { id: 'second', title: 'Второй', Component: () => <button type="button">Кнопка</button> },
        ]}
      />,
    );
    const regions = screen.getAllByRole('region');
    expect(regions.map((region) => region.getAttribute('aria-labelledby'))).toEqual(['kov-settings-first', 'kov-settings-second']);
    expect(within(screen.getByRole('region', { name: 'Первый' })).getByText('тело первого')).toBeInTheDocument();
    expect(within(screen.getByRole('region', { name: 'Второй' })).getByRole('button', { name: 'Кнопка' })).toBeInTheDocument();
  });
});
