import type { ReactNode } from 'react';

/** A titled block of the details panel, with an optional count at the right of its title. */
export function DetailsSection({ title, count, children }: { readonly title: string; readonly count?: number; readonly children?: ReactNode }) {
  return (
    <section className="kov-details-section">
      <h3 className="kov-details-section-title">
        <span>{title}</span>
        {count !== undefined && <span className="kov-details-count">{count}</span>}
      </h3>
      {children}
    </section>
  );
}
