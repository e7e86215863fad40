import { cx } from './classNames';

/** Sizes of the loading indicator: 16, 20 and 28 px. */
export type LoadingOrbitSize = 'sm' | 'md' | 'lg';

const ORBIT_PX: Record<LoadingOrbitSize, number> = { sm: 16, md: 20, lg: 28 };

export interface LoadingOrbitProps {
  readonly size?: LoadingOrbitSize;
  readonly label?: string;
  readonly className?: string;
}

/** A busy indicator announced as a status named by its label: a spinning ring around a pulsing core. */
export function LoadingOrbit({ size = 'md', label = 'Загрузка', className }: LoadingOrbitProps) {
  const px = ORBIT_PX[size];
  return (
    <span role="status" aria-label={label} className={cx('app-loading-orbit', className)} style={{ width: px, height: px }}>
      <span className="app-loading-orbit-ring" aria-hidden="true" />
      <span className="app-loading-orbit-core" aria-hidden="true" />
    </span>
  );
}
