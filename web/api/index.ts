export * from './transport';
export * from './auth';
export * from './storage';
export * from './notifications';
